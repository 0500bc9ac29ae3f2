// The entries that headless Chromium and Firefox wrote for real movies served from loopback
// (tests/data/browser-cache, made by tests/tools/browser_cache_fixtures.py).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "cache/CacheScanner.h"
#include "cache/CachedMovie.h"
#include "cache/CopyFlashFile.h"
#include "cache/FlashFileRows.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// One line of fixtures.tsv, its fields in the order of the columns. The size stays text because
// the rows of FlashFileRows hold it as text too, and the tests compare the two as they are.
struct Fixture {
    std::string browser;
    std::string entry;  // below tests/data/browser-cache
    std::string url;
    std::string served;  // plain, gzip, deflate, br, partial or page
    std::string movie;
    std::string size;
    std::string sha256;
};

// Reads the table, passing over empty lines, comments and the heading line. A file that cannot be
// opened gives an empty list, which the count in SetUp then catches.
std::vector<Fixture> fixtures() {
    std::ifstream in(test::projectTestData() / "browser-cache" / "fixtures.tsv");
    std::vector<Fixture> all;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("browser\t", 0) == 0) {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        // getline yields no field after a final tab, so a line with empty last columns comes out
        // short. Filling up to seven keeps the indexes below in range.
        fields.resize(7);
        all.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    }
    return all;
}

// True for the entries a scan must show as rows: a page is no movie, and a partial body is
// reported as skipped instead.
bool isListed(const Fixture& fixture) {
    return fixture.served != "page" && fixture.served != "partial";
}

// The names the rows must carry, by the path the movie was served from.
const std::map<std::string, std::string> EXPECTED_NAMES = {
    {"/movies/ruffle-uncompressed.swf", "ruffle-uncompressed.swf"},
    {"/movies/ruffle-zlib.swf?v=2", "ruffle-zlib.swf"},
    {"/movies/ruffle-lzma.swf", "ruffle-lzma.swf"},
    {"/games/tiger/", "127.0.0.1.swf"},
    {"/loader.php?id=7", "loader.php"},
    {"/gz/ruffle-shapes-overlaps.swf", "ruffle-shapes-overlaps.swf"},
    {"/gz/shumway-pac.swf", "shumway-pac.swf"},
    {"/deflate/ruffle-flashvars.swf", "ruffle-flashvars.swf"},
    {"/br/ruffle-avm1-gradient-fill.swf", "ruffle-avm1-gradient-fill.swf"},
};

std::string expectedName(const Fixture& fixture) {
    const std::string path = fixture.url.substr(fixture.url.find('/', std::string("http://").size()));
    const auto name = EXPECTED_NAMES.find(path);
    return name == EXPECTED_NAMES.end() ? "(no name expected for " + path + ")" : name->second;
}

std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static const char DIGITS[] = "0123456789abcdef";
        // High half first, and always two digits: the byte 10 becomes "0a". The digits are lower
        // case, as the sums in fixtures.tsv must be for the comparison to hold.
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 0xF];
    }
    return hex;
}

// The fixtures copied into a cache folder of the test's own: cache/chromium/Cache_Data/...,
// cache/firefox/cache2/entries/...
class BrowserCacheFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(test::projectTestData() / "browser-cache", dir / "cache", fs::copy_options::recursive);
        all = fixtures();
        // A fatal check, so no test body runs on a short table, where loops over the fixtures
        // would pass without checking much. Of the 22 entries 18 are listed; a new fixture changes
        // both counts.
        ASSERT_EQ(all.size(), 22u);
    }

    fs::path entryPath(const Fixture& fixture) const { return dir / "cache" / fixture.entry; }
    std::string cacheFolder() const { return (dir / "cache").string() + "/"; }

    test::TempDir dir;
    std::vector<Fixture> all;
};

// Builds the rows and the skip messages from fixtures.tsv and compares them with what one scan
// delivers. The order of the rows counts as well as their content.
TEST_F(BrowserCacheFixtures, EveryWholeMovieIsListedWithItsNameSizeAndUrl) {
    FlashFileRows rows;
    std::vector<std::string> skipped;
    ScanCacheFolder(cacheFolder(), rows, [&skipped](const std::string& path, const std::string& reason) {
        skipped.push_back(fs::path(path).filename().string() + ": " + reason);
    });

    // Firefox's folder is walked after Chromium's, so its block is on top; in a block, entries by name.
    std::vector<FlashFileRows::Row> expected;
    for (const std::string browser : {"firefox", "chromium"}) {
        std::vector<Fixture> movies;
        std::copy_if(all.begin(), all.end(), std::back_inserter(movies),
                     [&browser](const Fixture& f) { return f.browser == browser && isListed(f); });
        std::sort(movies.begin(), movies.end(),
                  [](const Fixture& a, const Fixture& b) { return a.entry < b.entry; });
        for (const Fixture& movie : movies) {
            expected.push_back({expectedName(movie), movie.size, entryPath(movie).string(), movie.url});
        }
    }
    EXPECT_EQ(rows.rows(), expected);

    std::vector<std::string> expectedSkips;
    for (const Fixture& fixture : all) {
        // Only partial bodies may be reported. A page is passed over in silence, so a message
        // about one would make the lists differ.
        if (fixture.served == "partial") {
            expectedSkips.push_back(
                fs::path(fixture.entry).filename().string() + ": " +
                (fixture.browser == "chromium"
                     ? "the cache holds only part of the movie: the browser marked it cut off"
                     : "the cache holds 13862 bytes of a body of 27725"));
        }
    }
    // Both lists are sorted because the order in which entries are skipped is not part of the
    // check.
    std::sort(skipped.begin(), skipped.end());
    std::sort(expectedSkips.begin(), expectedSkips.end());
    EXPECT_EQ(skipped, expectedSkips);
}

TEST_F(BrowserCacheFixtures, ACopyIsTheServedMovieByteForByte) {
    // The shared movies may be absent; size and SHA-256 are then the whole check.
    const bool haveMovies = fs::is_directory(test::sharedTestData() / "movies");
    for (const Fixture& fixture : all) {
        if (!isListed(fixture)) {
            continue;
        }
        SCOPED_TRACE(fixture.entry + " " + fixture.served);
        // Eighteen listed entries share nine expected names, so a later copy lands on a file that
        // an earlier one left, and CopyFlashFile has to replace it.
        const fs::path copy = dir / "saved" / expectedName(fixture);
        fs::create_directories(copy.parent_path());
        ASSERT_TRUE(CopyFlashFile(entryPath(fixture), copy).ok());
        const std::string bytes = test::readFile(copy);
        EXPECT_EQ(std::to_string(bytes.size()), fixture.size);
        EXPECT_EQ(sha256(bytes), fixture.sha256);
        if (haveMovies) {
            EXPECT_TRUE(bytes == test::readFile(test::sharedTestData() / "movies" / fixture.movie));
        }
    }
}

// An entry cut short at any point, as while the browser still writes it, is never taken for a whole movie.
TEST_F(BrowserCacheFixtures, NoCutOffEntryIsAMovie) {
    for (const Fixture& fixture : all) {
        SCOPED_TRACE(fixture.entry);
        const std::string whole = test::readFile(entryPath(fixture));
        // The kind comes from the entry's own path and is handed to the check, because the file
        // "cut" has neither the name nor the folder of a cache entry.
        const CacheEntryKind kind = cacheEntryKindOf(entryPath(fixture));
        ASSERT_NE(kind, CacheEntryKind::None);
        // About thirty lengths spread over the entry; max keeps the step from being 0 for files
        // under 29 bytes.
        for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 29)) {
            // The second length takes 1 to 64 bytes off the end. For 2900 bytes and cut 100 the
            // sizes are 100 and 2899 - 36 = 2863. It cannot go below zero, since cut % 64 is at
            // most cut and cut is less than the size.
            for (const size_t size : {cut, whole.size() - 1 - cut % 64}) {
                test::writeFile(dir / "cut", whole.substr(0, size));
                const int fd = ::open((dir / "cut").c_str(), O_RDONLY | O_CLOEXEC);
                const EntryCheck check = checkCacheEntry(fd, kind);
                ::close(fd);
                EXPECT_NE(check.verdict, EntryCheck::Verdict::Movie) << size;
            }
        }
    }
}

class BrowserCacheCli : public BrowserCacheFixtures {
protected:
    // Runs the built command-line program with the arguments and waits for its exit code and both
    // outputs.
    test::ProcessResult cli(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{test::programPath("corvelle-cli")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runProcess(argv);
    }
};

TEST_F(BrowserCacheCli, ListsTheMoviesWithOrWithoutTheirUrls) {
    const std::string root = (dir / "cache").string();
    const auto plain = cli({"cache", root});
    const auto withUrls = cli({"cache", "--urls", root});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(withUrls.exitCode, 0) << withUrls.err;
    EXPECT_EQ(plain.err, "");
    std::string expectedPlain;
    std::string expectedWithUrls;
    FlashFileRows rows;
    // The expected output comes from the same scan made in this process, so this test covers the
    // printing and the options; the rows themselves are checked against the table above.
    ScanCacheFolder(root + "/", rows);
    rows.forEachRow([&](const FlashFileRows::Row& row) {
        expectedPlain += row[0] + "\t" + row[1] + "\t" + row[2] + "\n";
        expectedWithUrls += row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\n";
    });
    EXPECT_EQ(rows.rowCount(), 18u);
    EXPECT_EQ(plain.out, expectedPlain);
    EXPECT_EQ(withUrls.out, expectedWithUrls);

    const auto verbose = cli({"cache", "--verbose", root});
    // The reasons for skipping go to standard error, so --verbose leaves the rows on standard
    // output unchanged.
    EXPECT_EQ(verbose.out, expectedPlain);
    EXPECT_NE(verbose.err.find("corvelle-cli: skipped " + root + "/chromium/Cache_Data/"), std::string::npos);
    EXPECT_NE(verbose.err.find(": the cache holds 13862 bytes of a body of 27725\n"), std::string::npos)
        << verbose.err;

    const auto unknown = cli({"cache", "--url", root});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown option '--url'"), std::string::npos) << unknown.err;
}

TEST_F(BrowserCacheCli, CopiesTheMovieOfAnEntryOrSaysWhyNot) {
    for (const Fixture& fixture : all) {
        SCOPED_TRACE(fixture.entry);
        const fs::path destination = dir / "copy.swf";
        const auto result = cli({"copy", entryPath(fixture).string(), destination.string()});
        if (isListed(fixture)) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(sha256(test::readFile(destination)), fixture.sha256);
            // Removed after each good copy, or the check that a refused entry leaves no file would
            // find the one before.
            fs::remove(destination);
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        // "the cache holds" is the common start of both browsers' messages for a partial body.
        const std::string reason =
            fixture.served == "page" ? "the cache entry holds no Flash movie" : "the cache holds";
        // Finding the text at position 0 means that standard error begins with it; whatever
        // follows the reason is left open.
        EXPECT_EQ(result.err.rfind("corvelle-cli: read file can not open !\ncorvelle-cli: " +
                                       entryPath(fixture).string() + ": " + reason,
                                   0),
                  0u)
            << result.err;
        EXPECT_FALSE(fs::exists(destination));
    }
}

}  // namespace
}  // namespace corvelle
