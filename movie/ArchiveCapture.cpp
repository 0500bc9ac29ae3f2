/*
 * Splits a web archive address into prefix, timestamp, flag and original address, and builds the
 * address of the raw file from such parts. The parser tries the slashes of the path from left to
 * right. The first one followed by digits, an optional flag, a slash and an http or https address
 * wins; a mismatch at any step only moves the search on to the next slash.
 */
#include "movie/ArchiveCapture.h"

#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr size_t MAX_TIMESTAMP_DIGITS = 14;
constexpr std::string_view RAW_FLAG = "id_";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSmallLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// The original address at text's start in its full form, or nothing when text does not start with one.
std::optional<std::string> originalAddress(std::string_view text) {
    for (const std::string_view scheme : {std::string_view("http:"), std::string_view("https:")}) {
        if (!startsWithIgnoringCase(text, scheme)) {
            continue;
        }
        std::string_view rest = text.substr(scheme.size());
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
        } else if (rest.starts_with("/")) {
            rest.remove_prefix(1);
        } else {
            return std::nullopt;
        }
        if (rest.empty() || rest[0] == '/') {
            return std::nullopt;
        }
        return std::string(text.substr(0, scheme.size())) + "//" + std::string(rest);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ArchiveCapture> parseArchiveCapture(std::string_view address) {
    if (!startsWithIgnoringCase(address, "http://") && !startsWithIgnoringCase(address, "https://")) {
        return std::nullopt;
    }
    const size_t authority = address.find("//") + 2;
    const size_t pathStart = address.find('/', authority);
    // A slash inside the query or fragment starts no capture. With neither present this is npos,
    // and the whole address is searched.
    const size_t queryStart = address.find_first_of("?#", authority);
    for (size_t slash = pathStart; slash != std::string_view::npos && slash < queryStart;
         slash = address.find('/', slash + 1)) {
        size_t end = slash + 1;
        // Takes at most 14 digits. A fifteenth stays at end, where it is neither a flag nor a
        // slash, so the segment is refused below.
        while (end < address.size() && isDigit(address[end]) && end - slash <= MAX_TIMESTAMP_DIGITS) {
            ++end;
        }
        const size_t digits = end - slash - 1;
        if (digits == 0 || digits > MAX_TIMESTAMP_DIGITS) {
            continue;
        }
        size_t flagEnd = end;
        if (end + 2 < address.size() && isSmallLetter(address[end]) && isSmallLetter(address[end + 1]) &&
            address[end + 2] == '_') {
            flagEnd = end + 3;
        }
        if (flagEnd >= address.size() || address[flagEnd] != '/') {
            continue;
        }
        // Runs to the end of the address, so the original keeps its own query.
        const std::optional<std::string> original = originalAddress(address.substr(flagEnd + 1));
        if (!original) {
            continue;
        }
        return ArchiveCapture{std::string(address.substr(0, slash + 1)),
                              std::string(address.substr(slash + 1, digits)),
                              std::string(address.substr(end, flagEnd - end)), *original};
    }
    return std::nullopt;
}

std::string rawCaptureAddress(std::string_view archive, std::string_view timestamp,
                              std::string_view original) {
    // The archive part must already end in its slash, as parseArchiveCapture leaves it.
    return std::string(archive) + std::string(timestamp) + std::string(RAW_FLAG) + "/" +
           std::string(original);
}

std::string rawCaptureAddress(const ArchiveCapture& capture) {
    // The capture's own flag is dropped: an "im_" address becomes an "id_" one.
    return rawCaptureAddress(capture.archive, capture.timestamp, capture.original);
}

}  // namespace corvelle
