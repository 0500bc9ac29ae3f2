/*
 * Builds browser cache entries, compressed bodies and small movies in memory, as strings that a
 * test writes to a file or hands to a reader. The two entry formats differ in byte order and
 * layout: the simple cache entry stores its numbers low byte first and puts the response after the
 * body, while the cache2 entry stores them high byte first and ends with the offset of its
 * metadata. Lengths and checksums are computed from the parts given, so a test can change one part
 * and still get a consistent file.
 */
#include "tests/cache/CacheEntryBuilders.h"

#include <algorithm>
#include <stdexcept>

#define ZLIB_CONST
#include <brotli/encode.h>
#include <zlib.h>

#include "tests/support/Compression.h"

namespace corvelle::test {
namespace {

// Appends the lowest bytes of value, low byte first: 300 in 4 bytes becomes 2C 01 00 00. Higher
// bytes are dropped, and bytes may be at most 8.
void putLittle(std::string& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// High byte first: 0x01020304 becomes 01 02 03 04. The shift has to be signed, because the loop
// ends when it falls below zero.
void putBig32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

uint32_t crcOf(const std::string& data) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size())));
}

// A record is 8 + 4 + 4 + 4 + 4 = 24 bytes. Bit 0 of flags says that crc counts, and bit 1 that a
// hash of the key stands before the record.
std::string endRecord(uint32_t flags, uint32_t crc, uint32_t streamSize) {
    std::string record;
    putLittle(record, 0xf4fa6f45970d41d8, 8);
    putLittle(record, flags, 4);
    putLittle(record, crc, 4);
    putLittle(record, streamSize, 4);
    putLittle(record, 0, 4);
    return record;
}

}  // namespace

// Two lines "A" and "B" become A, 0, B, 0, 0; the second zero in a row marks the end.
std::string simpleCacheHead(const std::vector<std::string>& lines) {
    std::string head;
    for (const std::string& line : lines) {
        head += line;
        head.push_back('\0');
    }
    head.push_back('\0');
    return head;
}

std::string simpleCacheEntry(const SimpleCacheParts& parts) {
    std::string file;
    putLittle(file, 0xfcfb6d1ba7725c30, 8);
    putLittle(file, 5, 4);
    // The key has no terminator, so this length is what tells where it ends and the body begins.
    putLittle(file, parts.key.size(), 4);
    putLittle(file, 0x12345678, 4);
    putLittle(file, 0, 4);
    file += parts.key;
    file += parts.body;
    file += endRecord(parts.bodyCrc ? 1 : 0, parts.bodyCrc ? crcOf(parts.body) : 0, 0);

    std::string payload;
    putLittle(payload, parts.responseFlags, 4);
    // The extra flags exist in the file only with bit 31, so the default extraFlags of 4 has no
    // effect while responseFlags is 3.
    const bool extra = (parts.responseFlags & (1u << 31)) != 0;
    if (extra) {
        putLittle(payload, parts.extraFlags, 4);
    }
    putLittle(payload, 13300000000000000, 8);
    putLittle(payload, 13300000000100000, 8);
    if (extra && (parts.extraFlags & 4) != 0) {
        putLittle(payload, 13300000000200000, 8);
    }
    putLittle(payload, parts.head.size(), 4);
    payload += parts.head;
    // Pads the head to a multiple of 4, so 29 bytes become 32 and 32 stay 32. The head's length
    // was written before this and does not count the padding.
    payload.resize((payload.size() + 3) / 4 * 4, '\0');
    putLittle(payload, 0, 4);  // the remote address: an empty text and a port
    putLittle(payload, 80, 4);
    std::string stream;
    putLittle(stream, payload.size(), 4);
    stream += payload;

    file += stream;
    if (parts.keySha256) {
        file += std::string(32, '\x5A');
    }
    // The checksum and size cover the stream with its 4-byte length in front, but not the 32 hash
    // bytes, which lie between the stream and this record.
    file += endRecord((parts.keySha256 ? 2 : 0) | 1, crcOf(stream), static_cast<uint32_t>(stream.size()));
    return file;
}

std::string cache2Entry(const Cache2Parts& parts) {
    std::string file = parts.body;
    putBig32(file, 0x01020304);  // the metadata's hash, which the reader does not check
    // Rounds up to whole chunks of 256 KiB, with two hash bytes for each: an empty body has none,
    // 262144 bytes make one chunk and 262145 make two.
    const size_t chunks = (parts.body.size() + 256 * 1024 - 1) / (256 * 1024);
    file += std::string(2 * chunks, '\x11');
    putBig32(file, parts.version);
    for (const uint32_t field : {1u, 1700000000u, 1700000000u, 12345u, 1800000000u}) {
        putBig32(file, field);
    }
    putBig32(file, static_cast<uint32_t>(parts.key.size()));
    if (parts.version >= 2) {
        putBig32(file, 0);
    }
    file += parts.key;
    file.push_back('\0');
    auto element = [&file](const std::string& name, const std::string& value) {
        file += name;
        file.push_back('\0');
        file += value;
        file.push_back('\0');
    };
    element("request-method", "GET");
    element("response-head", parts.head);
    for (const auto& [name, value] : parts.moreElements) {
        element(name, value);
    }
    if (parts.version >= 4) {
        putBig32(file, parts.version);
    }
    // The body starts the file, so its size is also the offset where the metadata begins. This
    // number has to come last, where a reader can find it from the end of the file.
    putBig32(file, static_cast<uint32_t>(parts.body.size()));
    return file;
}

std::string gzipped(const std::string& data) {
    return compressed(data, Coding::Gzip);
}

std::string zlibDeflated(const std::string& data) {
    return compressed(data, Coding::Deflate);
}

std::string rawDeflated(const std::string& data) {
    return compressed(data, Coding::RawDeflate);
}

std::string gzippedZeros(const std::string& prefix, uint64_t zeroCount) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    auto feed = [&](const std::string& input, size_t size, int flush) {
        stream.next_in = reinterpret_cast<const Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(size);
        // A full output buffer means that deflate may hold more, so it is called again until some
        // room is left.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(prefix, prefix.size(), Z_NO_FLUSH);
    for (uint64_t left = zeroCount; left > 0;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        left -= size;
        // The same block of 1 MiB is fed repeatedly, and the last piece may be shorter: 2.5 MiB go
        // in as 1, 1 and 0.5. Z_FINISH goes with that last piece, because it closes the stream.
        feed(zeros, size, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    return out;
}

std::string brotliCompressed(const std::string& data) {
    size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 64;
    std::string out(size, '\0');
    // size goes in as the room in out and comes back as the length written, to which out is then
    // cut.
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("BrotliEncoderCompress failed");
    }
    out.resize(size);
    return out;
}

// The header is 3 + 1 + 4 = 8 bytes, and a fixed pattern fills the rest, so equal arguments give
// equal movies. The first filler byte, at i = 8, is 8 * 31 + 7 = 255.
std::string fwsMovie(size_t size, uint8_t version) {
    std::string movie = "FWS";
    movie.push_back(static_cast<char>(version));
    putLittle(movie, size, 4);
    for (size_t i = movie.size(); i < size; ++i) {
        movie.push_back(static_cast<char>((i * 31 + 7) & 0xFF));
    }
    return movie;
}

}  // namespace corvelle::test
