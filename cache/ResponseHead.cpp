/*
 * Turns the stored text of a response head into a status, a content encoding and a content length.
 * The first line must be a status line, or the whole head is refused; later lines are searched for
 * the two headers and otherwise ignored. Bad header lines do not make the parse fail.
 */
#include "cache/ResponseHead.h"

#include "platform/AsciiText.h"

namespace corvelle {
namespace {

std::optional<uint64_t> decimal(std::string_view digits) {
    // Nineteen nines still fit in 64 bits, so the sum below cannot overflow; twenty digits are
    // refused, even with leading zeros.
    if (digits.empty() || digits.size() > 19) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// "HTTP/" version, a space, three digits, then a space or the end.
std::optional<int> statusOf(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") {
        return std::nullopt;
    }
    const size_t space = line.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8, the digits at 9 to 11, and index 12 must be a space
    // or the end.
    if (space == std::string_view::npos || line.size() < space + 4 ||
        (line.size() > space + 4 && line[space + 4] != ' ')) {
        return std::nullopt;
    }
    const auto code = decimal(line.substr(space + 1, 3));
    if (!code) {
        return std::nullopt;
    }
    return static_cast<int>(*code);
}

}  // namespace

std::optional<ResponseHead> parseResponseHead(std::string_view text) {
    ResponseHead head;
    bool first = true;
    bool lengthConflict = false;
    while (!text.empty()) {
        // The length 3 is spelled out because the zero byte would otherwise end the literal. CR LF
        // yields an extra empty line, which has no colon and is skipped.
        const size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (first) {
            const auto status = statusOf(line);
            if (!status) {
                return std::nullopt;
            }
            head.status = *status;
            first = false;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmedHeaderText(line.substr(0, colon));
        const std::string_view value = trimmedHeaderText(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "content-encoding")) {
            head.contentEncoding += (head.contentEncoding.empty() ? "" : ", ") + std::string(value);
        } else if (equalsIgnoringCase(name, "content-length")) {
            const auto length = decimal(value);
            // Once set, the conflict stays: with 5, 7, 7 the last two agree, yet the length is
            // still dropped at the end.
            lengthConflict =
                lengthConflict || !length || (head.contentLength && head.contentLength != length);
            head.contentLength = length;
        }
    }
    if (first) {
        return std::nullopt;
    }
    if (lengthConflict) {
        head.contentLength.reset();
    }
    return head;
}

}  // namespace corvelle
