/*
 * Tells whether a movie name can serve as a file name, and builds a substitute from the URL's host
 * by narrowing one view step by step.
 */
#include "flash/HostMovieName.h"

#include <algorithm>
#include <string>

namespace corvelle {
namespace {

// A folder entry's length in bytes.
constexpr size_t MAX_NAME_BYTES = 255;

template <typename Char>
bool namesNoFile(std::basic_string_view<Char> name) {
    const auto is = [&](const char* text) {
        return std::equal(name.begin(), name.end(), text, text + std::char_traits<char>::length(text),
                          [](Char c, char t) {
                              const auto lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
                              return lower == static_cast<Char>(t);
                          });
    };
    return name.empty() || is(".") || is("..") || is(".swf");
}

}  // namespace

bool isNamelessMovie(std::u16string_view name) {
    return namesNoFile(name);
}

bool isNamelessMovie(std::string_view name) {
    return namesNoFile(name);
}

std::string hostMovieName(std::string_view url) {
    // Query and fragment go before the searches below, so that a "://" or "/" inside them is not
    // taken for the scheme's end or the path's start.
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    const size_t scheme = url.find("://");
    const size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t pathStart = url.find('/', authorityStart);
    // Without a path, pathStart is npos; the count is then still huge and substr clamps it to the
    // rest.
    std::string_view host = url.substr(authorityStart, pathStart - authorityStart);
    host = host.substr(host.rfind('@') == std::string_view::npos ? 0 : host.rfind('@') + 1);
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    // A colon inside brackets belongs to an IPv6 address: "[::1]:80" loses ":80", while "[::1]"
    // stays whole.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = host.substr(0, colon);
    }
    // The 4 is for ".swf", so a host of 251 bytes just fits.
    if (host.empty() || host == "." || host == ".." || host.size() + 4 > MAX_NAME_BYTES) {
        return "movie.swf";
    }
    return std::string(host) + ".swf";
}

}  // namespace corvelle
