/*
 * Decides which names lead to the web, resolves names against a base, and converts between disk
 * paths and file: addresses. Escaping and decoding mirror each other, so a path written as an
 * address comes back as the same bytes.
 */
#include "movie/NameResolution.h"

#include "flash/MovieUrl.h"
#include "flash/PageTextDecoding.h"
#include "platform/AsciiText.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes a path keeps raw in its file: address; every other byte is escaped.
bool staysRaw(unsigned char c) {
    return isLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> notWebReason(std::string_view name) {
    if (name.starts_with("\\\\")) {
        return "a network path, not a web address";
    }
    // Tested before the scheme check, since a letter and a colon also have the form of a scheme
    // and would get the less exact reason.
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == ':') {
        return "a drive path, not a web address";
    }
    // A name starting with two slashes passes, as it takes its scheme from the base.
    if (isAbsoluteReference(name) && !name.starts_with("//") && !isWebAddress(name)) {
        return "not a web address: only http and https addresses are fetched";
    }
    return std::nullopt;
}

std::optional<std::string> resolveName(std::string_view base, std::string_view name) {
    return MovieUrlResolver(base).absolute(name.substr(0, name.find('#')));
}

std::string fileUrlOfPath(const std::filesystem::path& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : std::filesystem::absolute(path).lexically_normal().string()) {
        // Unsigned, so that bytes above 0x7F give an index from 0 to 15 in HEX. A path "/a b" is
        // written "/a%20b".
        const auto byte = static_cast<unsigned char>(c);
        if (staysRaw(byte)) {
            url += c;
        } else {
            url += '%';
            url += HEX[byte >> 4];
            url += HEX[byte & 0xF];
        }
    }
    return url;
}

std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url) {
    if (!startsWithIgnoringCase(url, "file://")) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(7);
    // Cut before decoding, so an escaped "?" or "#" (%3F, %23) stays part of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.starts_with('/')) {
        return std::nullopt;  // a host of its own: another machine's file
    }
    return std::filesystem::path(percentDecoded(rest));
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendPercentDecoded(text, out);
    return out;
}

}  // namespace corvelle
