/*
 * Checks how the first eight bytes of a movie are read and whether they fit the size of the file
 * they came from. Hand-made headers go through readSwfHeader, and its result is passed to
 * isSaneSwfHeader with a size given apart from the bytes. The last test sends files from the
 * shared test data down the same path and counts those that pass.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "flash/SwfHeader.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

using Compression = SwfHeader::Compression;

// Builds the eight header bytes: signature, version, then the length with its low byte first, so
// 4000 (0x0FA0) becomes A0 0F 00 00. Exactly three characters are taken from the signature, so it
// must have at least that many.
std::string header(const char* signature, uint8_t version, uint32_t length) {
    std::string bytes(signature, 3);
    bytes.push_back(static_cast<char>(version));
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    return bytes;
}

TEST(SwfHeader, ReadsTheThreeSignatures) {
    struct Case {
        std::string bytes;
        std::optional<Compression> compression;
    };
    const Case cases[] = {
        {header("FWS", 10, 4000), Compression::None},
        {header("CWS", 10, 4000), Compression::Zlib},
        {header("ZWS", 10, 4000), Compression::Lzma},
        {header("fws", 10, 4000), std::nullopt},
        {header("GWS", 10, 4000), std::nullopt},
        {header("FWX", 10, 4000), std::nullopt},
        {header("FWS", 10, 4000).substr(0, 7), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = readSwfHeader(c.bytes);
        // A mismatch must end the test here, because the block below dereferences the expected
        // compression whenever a header was read.
        ASSERT_EQ(read.has_value(), c.compression.has_value()) << c.bytes;
        if (read) {
            EXPECT_EQ(read->compression, *c.compression);
            EXPECT_EQ(read->version, 10);
            EXPECT_EQ(read->declaredLength, 4000u);
        }
    }
    // The largest length must come back unsigned and whole, and the four bytes after the header
    // must not disturb it.
    EXPECT_EQ(readSwfHeader(header("FWS", 255, 0xFFFFFFFF) + "more")->declaredLength, 0xFFFFFFFFu);
}

TEST(SwfHeader, IsSaneWhenItsVersionAndLengthArePlausible) {
    struct Case {
        const char* label;
        std::string bytes;
        uint64_t size;
        bool sane;
    };
    // Only a stored movie is held against its declared length: 3999 of 4000 bytes fail, while 900
    // zlib bytes may stand for 40000. LZMA needs 17 bytes: 8 of header, 4 of compressed length and
    // 5 of properties.
    const Case cases[] = {
        {"stored, length as declared", header("FWS", 10, 4000), 4000, true},
        {"stored, bytes after the movie", header("FWS", 10, 4000), 4100, true},
        {"stored, shorter than declared", header("FWS", 10, 4000), 3999, false},
        {"stored, 4 GiB declared in a small file", header("FWS", 10, 0xFFFFFFFF), 100, false},
        {"zlib, smaller than declared", header("CWS", 10, 40000), 900, true},
        {"zlib, larger than declared", header("CWS", 6, 29), 43, true},
        {"zlib, 4 GiB declared", header("CWS", 10, 0xFFFFFFFF), 100, true},
        {"LZMA with its lengths and properties", header("ZWS", 13, 100), 17, true},
        {"LZMA without them", header("ZWS", 13, 100), 16, false},
        {"a declared length below the header", header("ZWS", 13, 1), 66, false},
        {"a declared length of the header alone", header("FWS", 13, 8), 8, true},
        {"version 0", header("FWS", 0, 4000), 4000, false},
        {"version 1", header("FWS", 1, 4000), 4000, true},
        {"the highest version", header("CWS", MAX_SWF_VERSION, 4000), 4000, true},
        {"beyond it", header("CWS", MAX_SWF_VERSION + 1, 4000), 4000, false},
        {"fewer bytes than a header", header("CWS", 10, 4000), 7, false},
    };
    for (const Case& c : cases) {
        // The header is dereferenced unchecked, so each case needs a known signature and all eight
        // bytes; the file that is too short is made by passing 7 as the size.
        EXPECT_EQ(isSaneSwfHeader(*readSwfHeader(c.bytes), c.size), c.sane) << c.label;
    }
}

// Every real movie is sane; of the three broken ones, two are no movie and one declares 1 byte.
TEST(SwfHeader, RealMovies) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    size_t sane = 0;
    for (const auto& file : std::filesystem::directory_iterator(test::sharedTestData() / "movies")) {
        if (file.path().extension() != ".swf") {
            continue;
        }
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto read = readSwfHeader(bytes);
        const bool broken = file.path().filename().string().find("shumway-empty") != std::string::npos ||
                            file.path().filename().string().find("shumway-invalid") != std::string::npos ||
                            file.path().filename().string().find("malformed-length") != std::string::npos;
        EXPECT_EQ(read && isSaneSwfHeader(*read, bytes.size()), !broken) << file.path();
        sane += read && isSaneSwfHeader(*read, bytes.size()) ? 1 : 0;
    }
    // The loop alone would pass on an empty folder, so the count is fixed too; it changes when a
    // sane movie is added or removed.
    EXPECT_EQ(sane, 21u);
}

}  // namespace
}  // namespace corvelle
