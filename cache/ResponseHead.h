#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// What the listing needs of a stored response's head.
struct ResponseHead {
    int status = 0;
    std::string contentEncoding;  // the values of every Content-Encoding line, joined by ", "
    std::optional<uint64_t> contentLength;
};

// Reads a response head: the status line ("HTTP/1.1 200 OK") and header lines, each ended by CR LF, LF or
// a zero byte (as the browsers store them). Nothing when the status line is not one. A Content-Length that
// is not a number, or that lines disagree on, counts as none.
std::optional<ResponseHead> parseResponseHead(std::string_view text);

}  // namespace corvelle
