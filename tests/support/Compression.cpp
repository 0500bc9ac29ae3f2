/*
 * Makes compressed test bodies with zlib in two ways. One deflates the given bytes in a single
 * call and lets zlib write the wrapping. The other deflates a prefix and one mebibyte of spaces,
 * then repeats that compressed mebibyte, so it has to add the header and check values by hand.
 * Both throw std::runtime_error when zlib reports a failure.
 */
#include "tests/support/Compression.h"

#include <stdexcept>

#include <zlib.h>

namespace corvelle::test {

namespace {

// zlib takes the wrapping from this number: 16 added to the window size asks for gzip, a plain 15
// for the zlib header, a negative value for neither.
int windowBitsOf(Coding coding) {
    switch (coding) {
        case Coding::Gzip:
            return 15 + 16;
        case Coding::Deflate:
            return 15;
        case Coding::RawDeflate:
            break;
    }
    return -15;
}

// Runs deflate over input with the given flush and appends what it writes to out.
void deflateInto(z_stream& stream, std::string_view input, int flush, std::string& out) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    // A call that fills the buffer may have more to give, so the flush is complete only once a
    // call leaves room over.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        if (deflate(&stream, flush) == Z_STREAM_ERROR) {
            throw std::runtime_error("deflate failed");
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
}

void appendLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string compressionBomb(std::string_view prefix, uint64_t decodedSize, Coding coding) {
    constexpr size_t BLOCK = 1 << 20;
    const std::string spaces(BLOCK, ' ');
    // decodedSize must be at least prefix.size(), as the subtraction is unsigned. A 10-byte prefix
    // and 3145728 give 3145718 / 1048576 = 2 blocks, so the body decodes to 2097162 bytes.
    const uint64_t blocks = (decodedSize - prefix.size()) / BLOCK;
    // A raw stream; the wrapping is written by hand, for its check value covers the repeated blocks.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // A full flush forgets the history, so every block of spaces compresses to the same bytes.
    std::string head;
    std::string block;
    std::string tail;
    // Each full flush ends on a byte boundary, which lets the pieces be joined as plain strings.
    // Finishing without input yields just the end of the stream.
    deflateInto(stream, prefix, Z_FULL_FLUSH, head);
    deflateInto(stream, spaces, Z_FULL_FLUSH, block);
    deflateInto(stream, {}, Z_FINISH, tail);
    deflateEnd(&stream);

    const auto* prefixBytes = reinterpret_cast<const Bytef*>(prefix.data());
    const auto* spaceBytes = reinterpret_cast<const Bytef*>(spaces.data());
    uLong crc = crc32(crc32(0, nullptr, 0), prefixBytes, static_cast<uInt>(prefix.size()));
    uLong adler = adler32(adler32(0, nullptr, 0), prefixBytes, static_cast<uInt>(prefix.size()));
    const uLong blockCrc = crc32(crc32(0, nullptr, 0), spaceBytes, BLOCK);
    const uLong blockAdler = adler32(adler32(0, nullptr, 0), spaceBytes, BLOCK);
    std::string body;
    // The 18 spare bytes are gzip's 10-byte header and 8-byte trailer, the larger of the two
    // wrappings.
    body.reserve(head.size() + blocks * block.size() + tail.size() + 18);
    if (coding == Coding::Gzip) {
        body.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    } else if (coding == Coding::Deflate) {
        body.append("\x78\xda", 2);
    }
    body += head;
    for (uint64_t i = 0; i < blocks; ++i) {
        body += block;
        // Combining needs only the two checksums and the length of the second part, so the
        // repeated spaces are not read again.
        crc = crc32_combine(crc, blockCrc, BLOCK);
        adler = adler32_combine(adler, blockAdler, BLOCK);
    }
    body += tail;
    if (coding == Coding::Gzip) {
        appendLittleEndian32(body, static_cast<uint32_t>(crc));
        // Gzip stores the length modulo 2^32, so the cast may drop high bits.
        appendLittleEndian32(body, static_cast<uint32_t>(prefix.size() + blocks * BLOCK));
    } else if (coding == Coding::Deflate) {
        // The zlib trailer puts the highest byte first, unlike gzip's.
        for (int shift = 24; shift >= 0; shift -= 8) {
            body.push_back(static_cast<char>((adler >> shift) & 0xFF));
        }
    }
    return body;
}

std::string compressed(std::string_view bytes, Coding coding) {
    z_stream stream{};
    const int windowBits = windowBitsOf(coding);
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives room enough for a single Z_FINISH call, so any result but Z_STREAM_END is
    // a failure.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

}  // namespace corvelle::test
