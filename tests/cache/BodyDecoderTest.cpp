/*
 * Checks BodyDecoder by coding known bytes, undoing the coding and comparing the result with the
 * original. In most tests decode() drives it: it hands over the coded bytes piece by piece while
 * the status stays More, and gathers the output, the last status and the problem text. The tests
 * vary the piece size, cut or damage the stream, and set the bound; the last one checks how a
 * coding is found by name.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cache/BodyDecoder.h"
#include "tests/cache/CacheEntryBuilders.h"

namespace corvelle {
namespace {

using Status = BodyDecoder::Status;

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // The product alone would repeat every 256 bytes; i / 251 shifts the sequence further at
        // each 251st byte. Byte 1 is 7919 & 0xFF = 239, byte 251 is 85 + 1 = 86.
        bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    }
    return bytes;
}

struct Decoded {
    Status status;
    std::string out;
    std::string problem;
};

// Feeds the coded bytes in pieces of the given size, as the body is read.
Decoded decode(ContentCoding coding, const std::string& coded, size_t piece = 1000,
               uint64_t bound = 1 << 30) {
    BodyDecoder decoder(coding, bound);
    Decoded result{Status::More, {}, {}};
    // Any status but More ends the feeding, so later bytes are not handed over. Empty input makes
    // no call and leaves More. substr shortens the last piece.
    for (size_t at = 0; at < coded.size() && result.status == Status::More; at += piece) {
        result.status =
            decoder.decode(std::string_view(coded).substr(at, piece), [&result](std::string_view out) {
                result.out.append(out);
                return true;
            });
    }
    result.problem = decoder.problem();
    EXPECT_EQ(decoder.produced(), result.out.size());
    return result;
}

struct CodingCase {
    const char* label;
    ContentCoding coding;
    std::function<std::string(const std::string&)> encode;
};

// Deflate stands here twice, with and without the zlib wrapper: the decoder must tell them apart
// from the bytes alone.
const CodingCase CODINGS[] = {
    {"gzip", ContentCoding::Gzip, test::gzipped},
    {"zlib deflate", ContentCoding::Deflate, test::zlibDeflated},
    {"raw deflate", ContentCoding::Deflate, test::rawDeflated},
    {"brotli", ContentCoding::Brotli, test::brotliCompressed},
};

TEST(BodyDecoder, UndoesEachCodingPieceByPiece) {
    const std::string data = pattern(1 << 20);
    for (const CodingCase& c : CODINGS) {
        SCOPED_TRACE(c.label);
        const std::string coded = c.encode(data);
        for (const size_t piece : {size_t{1}, size_t{1000}, coded.size()}) {
            const Decoded decoded = decode(c.coding, coded, piece);
            EXPECT_EQ(decoded.status, Status::Ended);
            EXPECT_TRUE(decoded.out == data);
        }
        EXPECT_EQ(decode(c.coding, c.encode("")).status, Status::Ended);
    }
    EXPECT_EQ(decode(ContentCoding::Identity, "as it is").out, "as it is");
}

TEST(BodyDecoder, ACutOffStreamDoesNotEnd) {
    const std::string data = pattern(100000);
    for (const CodingCase& c : CODINGS) {
        SCOPED_TRACE(c.label);
        const std::string coded = c.encode(data);
        const Decoded decoded = decode(c.coding, coded.substr(0, coded.size() / 2));
        // Half a stream is valid as far as it goes, so the answer is More, not Failed; More after
        // the last piece means an incomplete body.
        EXPECT_EQ(decoded.status, Status::More);
        EXPECT_LT(decoded.out.size(), data.size());
    }
}

// gzip and zlib carry a checksum of what they code, so damage anywhere fails; raw deflate and brotli carry
// none, so only damage to their structure can be seen.
TEST(BodyDecoder, DamagedStreamsFail) {
    const std::string data = pattern(100000);
    for (const CodingCase& c : CODINGS) {
        SCOPED_TRACE(c.label);
        std::string coded = c.encode(data);
        const bool checked = c.coding == ContentCoding::Gzip || coded[0] == '\x78';
        const size_t from = checked ? coded.size() / 4 : 0;
        for (size_t i = from; i < from + 64; ++i) {
            // In raw deflate a first byte of 0xff selects the reserved block type 3, which is an
            // error at once.
            coded[i] = checked ? static_cast<char>(~coded[i]) : '\xff';
        }
        const Decoded decoded = decode(c.coding, coded);
        EXPECT_EQ(decoded.status, Status::Failed);
        EXPECT_NE(decoded.problem.find("damaged"), std::string::npos) << decoded.problem;
    }
    EXPECT_EQ(decode(ContentCoding::Gzip, "not gzip at all").status, Status::Failed);
}

// A bomb: a few KiB that decode to 16 MiB. The decoder stops at its bound, having produced no more.
TEST(BodyDecoder, NeverProducesMoreThanItsBound) {
    const std::string bomb(16 << 20, '\0');
    for (const CodingCase& c : CODINGS) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = decode(c.coding, c.encode(bomb), 4096, 1 << 20);
        EXPECT_EQ(decoded.status, Status::Failed);
        EXPECT_LE(decoded.out.size(), size_t{1} << 20);
        EXPECT_EQ(decoded.problem, "the coded body decodes to more than 1048576 bytes");
        // The bound is inclusive: a body of exactly 1048576 bytes still ends well.
        EXPECT_EQ(decode(c.coding, c.encode(std::string(1 << 20, 'x')), 4096, 1 << 20).status, Status::Ended);
    }
}

TEST(BodyDecoder, StopsWhenTheSinkHasEnoughAndIgnoresBytesAfterTheEnd) {
    const std::string coded = test::gzipped(pattern(100000));
    BodyDecoder decoder(ContentCoding::Gzip, 1 << 20);
    std::string first;
    EXPECT_EQ(decoder.decode(coded,
                             [&first](std::string_view out) {
                                 first.append(out.substr(0, 8));
                                 return false;
                             }),
              Status::Stopped);
    // Just eight bytes show that the sink was not called again after it returned false.
    EXPECT_EQ(first, pattern(8));

    // The added text is 14 bytes long, so the whole input goes in one call; with smaller pieces
    // the loop in decode() could end before the decoder saw the rest.
    EXPECT_EQ(decode(ContentCoding::Gzip, coded + "trailing bytes", coded.size() + 14).status, Status::Ended);
}

TEST(BodyDecoder, KnowsTheCodingsByName) {
    struct Case {
        const char* value;
        std::optional<ContentCoding> coding;
    };
    // Case and surrounding spaces do not matter and an empty value means no coding, but a list is
    // refused even when each of its names is known.
    const Case cases[] = {
        {"", ContentCoding::Identity},   {"identity", ContentCoding::Identity},
        {"gzip", ContentCoding::Gzip},   {" GZip ", ContentCoding::Gzip},
        {"x-gzip", ContentCoding::Gzip}, {"deflate", ContentCoding::Deflate},
        {"br", ContentCoding::Brotli},   {"BR", ContentCoding::Brotli},
        {"zstd", std::nullopt},          {"gzip, br", std::nullopt},
        {"compress", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contentCodingNamed(c.value), c.coding) << c.value;
    }
}

}  // namespace
}  // namespace corvelle
