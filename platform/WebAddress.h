#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// The schemes fetched from the web, as libcurl's protocol lists name them: http and https, and nothing else
// (no file:, ftp:, data:, ...), redirects included.
inline constexpr char WEB_PROTOCOLS[] = "http,https";

// Whether a scheme, in lower case, is one that is fetched from the web (see WEB_PROTOCOLS).
constexpr bool isWebScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

// The scheme of a URL in lower case ("http", "file", ...), or empty when the text does not begin with one.
std::string urlScheme(std::u16string_view url);
std::string urlScheme(std::string_view url);

// Whether a URL begins with a scheme that is fetched from the web.
bool isWebAddress(std::string_view url);

// The URL as UTF-8 bytes ready to send: after the host, bytes that may not stand raw in a URL (spaces,
// quotes, angle brackets, backslashes, non-ASCII, ...) are percent-encoded; escapes already present stay.
// The host is left as typed, so international names still reach the name look-up. Throws InternetError
// (BadAddress) for a URL holding control characters rather than sending something other than was asked.
std::string encodeUrl(std::u16string_view url);

// True for names under the reserved top-level domain "invalid", which never resolve: they are answered
// at once, without asking any name server.
bool isReservedInvalidHost(std::string_view host);

}  // namespace corvelle
