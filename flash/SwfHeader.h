#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelle {

// The eight bytes every Flash movie starts with: "FWS" (stored as it is), "CWS" (zlib after the header) or
// "ZWS" (LZMA after the header), the format version, and the length of the whole movie once uncompressed,
// header included, little-endian.
struct SwfHeader {
    enum class Compression { None, Zlib, Lzma };

    Compression compression = Compression::None;
    uint8_t version = 0;
    uint32_t declaredLength = 0;
};

inline constexpr size_t SWF_HEADER_SIZE = 8;
// Versions ran to the 50s by the last releases of the players; what lies far beyond is not a movie.
inline constexpr uint8_t MAX_SWF_VERSION = 64;

// The header at the start of bytes; nothing when they hold fewer than eight bytes or start with none of the
// three signatures.
std::optional<SwfHeader> readSwfHeader(std::string_view bytes);

// Whether a header is plausible for a movie of size bytes: a version from 1 to MAX_SWF_VERSION, and a
// declared length of at least the header. A movie stored as it is must also hold all it declares; a
// compressed one only needs the bytes its compression puts before the stream (LZMA's lengths and
// properties), since its declared length counts the bytes once uncompressed.
bool isSaneSwfHeader(const SwfHeader& header, uint64_t size);

}  // namespace corvelle
