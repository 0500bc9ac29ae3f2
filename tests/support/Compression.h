#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelle::test {

// Gzip, deflate with its zlib header, and the bare deflate stream some servers send as "deflate".
enum class Coding { Gzip, Deflate, RawDeflate };
std::string compressed(std::string_view bytes, Coding coding);

// A compression bomb: a body of about decodedSize / 1000 bytes in the coding that decodes to prefix
// followed by spaces, decodedSize bytes in all (rounded down to prefix plus whole mebibytes). Built from
// one compressed mebibyte repeated, so even gibibytes take no time to make.
std::string compressionBomb(std::string_view prefix, uint64_t decodedSize, Coding coding);

}  // namespace corvelle::test
