#include "movie/LoadedFileName.h"

#include <array>

#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr size_t MAX_NAME_LENGTH = 2048;

constexpr std::array<std::string_view, 23> EXTENSIONS = {
    "swf", "spl", "xml", "txt", "json", "css", "csv", "jpg", "jpeg", "png", "gif", "mp3",
    "flv", "f4v", "f4a", "mp4", "m4v",  "m4a", "mov", "aac", "smil", "bin", "dat",
};

// Schemes a loaded file's address may have; anything else before a colon is not an address.
constexpr std::array<std::string_view, 4> SCHEMES = {"http", "https", "file", "ftp"};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters no file name of a movie holds, but code, lists and prose do.
bool isForbidden(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
        return true;
    }
    switch (c) {
        case '"':
        case '\'':
        case '<':
        case '>':
        case '{':
        case '}':
        case '|':
        case '^':
        case '`':
        case ',':
        case ';':
        case '(':
        case ')':
        case '*':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

// The part before the first ":" when it is a scheme we accept or a drive letter; false when a colon
// stands where no address has one.
bool schemeIsAccepted(std::string_view path) {
    const size_t colon = path.find(':');
    const size_t slash = path.find_first_of("/\\");
    if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon)) {
        return true;
    }
    const std::string_view scheme = path.substr(0, colon);
    if (scheme.size() == 1 && isLetter(scheme[0])) {
        return true;  // a drive: C:\games\a.swf
    }
    for (const std::string_view accepted : SCHEMES) {
        if (equalsIgnoringCase(scheme, accepted)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool looksLikeLoadedFile(std::string_view text) {
    if (text.empty() || text.size() > MAX_NAME_LENGTH) {
        return false;
    }
    for (const char c : text) {
        if (isForbidden(c)) {
            return false;
        }
    }
    const std::string_view path = text.substr(0, text.find_first_of("?#"));
    if (path.find_first_of("=&") != std::string_view::npos || !schemeIsAccepted(path)) {
        return false;
    }
    const size_t segmentStart = path.find_last_of("/\\");
    const std::string_view segment =
        segmentStart == std::string_view::npos ? path : path.substr(segmentStart + 1);
    const size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string_view extension = segment.substr(dot + 1);
    for (const std::string_view known : EXTENSIONS) {
        if (equalsIgnoringCase(extension, known)) {
            return true;
        }
    }
    return false;
}

}  // namespace corvelle
