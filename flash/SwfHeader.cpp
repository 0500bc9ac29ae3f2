/*
 * Decodes the eight bytes at the head of a movie, then judges them against the movie's size.
 * Reading checks only the signature and that eight bytes are there, so version and length can be
 * believed only after the second step.
 */
#include "flash/SwfHeader.h"

namespace corvelle {
namespace {

// After "ZWS", the version and the length: the compressed length (4 bytes) and the LZMA properties (5).
constexpr uint64_t LZMA_PREFIX_SIZE = 9;

}  // namespace

std::optional<SwfHeader> readSwfHeader(std::string_view bytes) {
    if (bytes.size() < SWF_HEADER_SIZE || bytes[1] != 'W' || bytes[2] != 'S') {
        return std::nullopt;
    }
    SwfHeader header;
    switch (bytes[0]) {
        case 'F':
            header.compression = SwfHeader::Compression::None;
            break;
        case 'C':
            header.compression = SwfHeader::Compression::Zlib;
            break;
        case 'Z':
            header.compression = SwfHeader::Compression::Lzma;
            break;
        default:
            return std::nullopt;
    }
    header.version = static_cast<uint8_t>(bytes[3]);
    // Lowest byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300. The cast to unsigned keeps
    // bytes from 0x80 up from spreading their sign into the higher ones.
    for (size_t i = 0; i < 4; ++i) {
        header.declaredLength |= uint32_t{static_cast<uint8_t>(bytes[4 + i])} << (8 * i);
    }
    return header;
}

bool isSaneSwfHeader(const SwfHeader& header, uint64_t size) {
    if (header.version == 0 || header.version > MAX_SWF_VERSION || header.declaredLength < SWF_HEADER_SIZE ||
        size < SWF_HEADER_SIZE) {
        return false;
    }
    switch (header.compression) {
        case SwfHeader::Compression::None:
            // Bytes after the movie are allowed: 300 declared passes with 310 present, not with
            // 299.
            return header.declaredLength <= size;
        case SwfHeader::Compression::Zlib:
            return true;
        case SwfHeader::Compression::Lzma:
            // At least 8 + 9 = 17 bytes.
            return size >= SWF_HEADER_SIZE + LZMA_PREFIX_SIZE;
    }
    return false;
}

}  // namespace corvelle
