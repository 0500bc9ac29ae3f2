/*
 * Reads the scheme of a URL, turns an address into bytes ready to send, and recognises host names
 * under "invalid". Both urlScheme overloads share one template, and isWebAddress builds on the
 * narrow one. encodeUrl looks for control characters first, then converts to UTF-8 and escapes
 * last, so a non-ASCII character after the host is escaped byte by byte. No state is kept between
 * calls.
 */
#include "platform/WebAddress.h"

#include <cstdio>

#include "platform/AsciiText.h"
#include "platform/InternetError.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// '%' is not among the escaped bytes, so an escape already in the URL is not escaped twice: "%20"
// stays "%20". '/', '?', '#' and '&' pass as well, because they separate the parts of a URL.
bool needsEscape(unsigned char byte) {
    if (byte >= 0x80 || byte <= 0x20) {
        return true;
    }
    switch (byte) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

template <typename Char>
std::string schemeOf(std::basic_string_view<Char> url) {
    if (url.empty() || !isAsciiLetter(url[0])) {
        return {};
    }
    std::string scheme;
    for (const Char c : url) {
        if (c == Char(':')) {
            return scheme;
        }
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != Char('+') && c != Char('-') && c != Char('.')) {
            return {};
        }
        scheme += asciiLower(static_cast<char>(c));
    }
    return {};
}

// Offset of the first byte after the authority ("//host:port"), or 0 when the URL has none.
size_t authorityEnd(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") {
        return 0;
    }
    const size_t end = url.find_first_of("/?#", colon + 3);
    return end == std::string_view::npos ? url.size() : end;
}

}  // namespace

std::string urlScheme(std::u16string_view url) {
    return schemeOf(url);
}

std::string urlScheme(std::string_view url) {
    return schemeOf(url);
}

bool isWebAddress(std::string_view url) {
    return isWebScheme(urlScheme(url));
}

std::string encodeUrl(std::u16string_view url) {
    for (char16_t c : url) {
        if (c < 0x20 || c == 0x7F) {
            // At most "U+007F" is written here, six characters and the terminator.
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            throw InternetError(
                InternetError::Kind::BadAddress,
                std::string("the address holds a control character (") + code + ") and is not sent");
        }
    }
    const std::string bytes = wideToUtf8(url);
    const size_t start = authorityEnd(bytes);
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded = bytes.substr(0, start);
    // An escape adds two bytes to the one it replaces, so the spare 16 hold eight escapes before
    // the string has to grow.
    encoded.reserve(bytes.size() + 16);
    for (size_t i = start; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (needsEscape(byte)) {
            encoded += '%';
            // The high half comes first: a space, 0x20, becomes "%20".
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

bool isReservedInvalidHost(std::string_view host) {
    // One trailing dot marks a fully qualified name and is dropped, so "a.invalid." matches like
    // "a.invalid".
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    constexpr std::string_view TLD = "invalid";
    if (host.size() < TLD.size()) {
        return false;
    }
    const std::string_view last = host.substr(host.size() - TLD.size());
    for (size_t i = 0; i < TLD.size(); ++i) {
        if (asciiLower(last[i]) != TLD[i]) {
            return false;
        }
    }
    // The match must be a whole label: "invalid" and "a.invalid" pass, "notinvalid" does not.
    return host.size() == TLD.size() || host[host.size() - TLD.size() - 1] == '.';
}

}  // namespace corvelle
