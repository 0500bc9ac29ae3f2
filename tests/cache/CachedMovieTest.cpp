#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cache/CachedMovie.h"
#include "tests/cache/CacheEntryBuilders.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using Verdict = EntryCheck::Verdict;

const char* const SIMPLE_NAME = "0123456789abcdef_0";
const char* const CACHE2_NAME = "0123456789ABCDEF0123456789ABCDEF01234567";

struct Response {
    std::string body;
    std::vector<std::string> headers;
    std::string status = "HTTP/1.1 200 OK";
    uint32_t simpleFlags = 3;
};

// The response as both browsers store it, in folders where each is recognised.
class BothCaches {
public:
    explicit BothCaches(const Response& response) {
        test::SimpleCacheParts simple;
        simple.body = response.body;
        std::vector<std::string> lines{response.status};
        lines.insert(lines.end(), response.headers.begin(), response.headers.end());
        simple.head = test::simpleCacheHead(lines);
        simple.responseFlags = response.simpleFlags;
        test::writeFile(simplePath(), test::simpleCacheEntry(simple));
        test::writeFile(m_dir / "Cache_Data" / "index", std::string(24, '\0'));

        test::Cache2Parts cache2;
        cache2.body = response.body;
        cache2.head.clear();
        for (const std::string& line : lines) {
            cache2.head += line + "\r\n";
        }
        test::writeFile(cache2Path(), test::cache2Entry(cache2));
    }

    fs::path simplePath() const { return m_dir / "Cache_Data" / SIMPLE_NAME; }
    fs::path cache2Path() const { return m_dir / "cache2" / "entries" / CACHE2_NAME; }

private:
    test::TempDir m_dir;
};

EntryCheck check(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const EntryCheck result = checkCacheEntry(fd, cacheEntryKindOf(path));
    ::close(fd);
    return result;
}

struct VerdictCase {
    const char* label;
    Response response;
    Verdict verdict;
    uint64_t size;        // of a movie
    const char* problem;  // part of a skipped entry's reason
};

class CacheEntryVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(CacheEntryVerdicts, InBothFormats) {
    const VerdictCase& c = GetParam();
    const BothCaches caches(c.response);
    for (const fs::path& path : {caches.simplePath(), caches.cache2Path()}) {
        SCOPED_TRACE(path.filename().string());
        const EntryCheck result = check(path);
        EXPECT_EQ(result.verdict, c.verdict) << result.problem;
        if (c.verdict == Verdict::Movie) {
            EXPECT_EQ(result.movieSize, c.size);
            EXPECT_EQ(result.name, "movie.swf");
        }
        if (c.verdict == Verdict::Skipped) {
            EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
        }
    }
}

std::string fwsDeclaring(uint32_t declared, size_t size, uint8_t version = 10) {
    std::string movie = test::fwsMovie(size, version);
    for (size_t i = 0; i < 4; ++i) {
        movie[4 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    }
    return movie;
}

std::string damaged(std::string coded) {
    for (size_t i = coded.size() / 2; i < coded.size() / 2 + 32; ++i) {
        coded[i] = static_cast<char>(~coded[i]);
    }
    return coded;
}

const std::string MOVIE = test::fwsMovie(5000);

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheEntryVerdicts,
    ::testing::Values(
        VerdictCase{"a movie as it is", {MOVIE, {}}, Verdict::Movie, 5000, ""},
        VerdictCase{
            "a movie of the announced length", {MOVIE, {"Content-Length: 5000"}}, Verdict::Movie, 5000, ""},
        VerdictCase{"gzip", {test::gzipped(MOVIE), {"Content-Encoding: gzip"}}, Verdict::Movie, 5000, ""},
        VerdictCase{"zlib deflate",
                    {test::zlibDeflated(MOVIE), {"Content-Encoding: deflate"}},
                    Verdict::Movie,
                    5000,
                    ""},
        VerdictCase{"raw deflate",
                    {test::rawDeflated(MOVIE), {"Content-Encoding: deflate"}},
                    Verdict::Movie,
                    5000,
                    ""},
        VerdictCase{
            "brotli", {test::brotliCompressed(MOVIE), {"Content-Encoding: br"}}, Verdict::Movie, 5000, ""},
        VerdictCase{"a page", {"<html><body>FWS</body></html>", {}}, Verdict::NotAMovie, 0, ""},
        VerdictCase{"a coded page",
                    {test::gzipped("<html></html>"), {"Content-Encoding: gzip"}},
                    Verdict::NotAMovie,
                    0,
                    ""},
        VerdictCase{"an empty body", {"", {}}, Verdict::NotAMovie, 0, ""},
        VerdictCase{"a coding that is not undone here",
                    {MOVIE, {"Content-Encoding: zstd"}},
                    Verdict::NotAMovie,
                    0,
                    ""},
        VerdictCase{"a body shorter than announced",
                    {MOVIE, {"Content-Length: 9000"}},
                    Verdict::Skipped,
                    0,
                    "holds 5000 bytes of a body of 9000"},
        VerdictCase{"a body longer than announced",
                    {MOVIE, {"Content-Length: 100"}},
                    Verdict::Skipped,
                    0,
                    "holds 5000 bytes of a body of 100"},
        VerdictCase{"a partial response",
                    {MOVIE, {}, "HTTP/1.1 206 Partial Content"},
                    Verdict::Skipped,
                    0,
                    "a partial response"},
        VerdictCase{"a header that claims 4 GiB",
                    {fwsDeclaring(0xFFFFFFFF, 100), {}},
                    Verdict::Skipped,
                    0,
                    "not sane: version 10, 4294967295 bytes declared, 100 stored"},
        VerdictCase{"a coded header that claims 4 GiB",
                    {test::gzipped(fwsDeclaring(0xFFFFFFFF, 100)), {"Content-Encoding: gzip"}},
                    Verdict::Skipped,
                    0,
                    "not sane"},
        VerdictCase{"version 0", {test::fwsMovie(100, 0), {}}, Verdict::Skipped, 0, "not sane"},
        VerdictCase{"version 200", {test::fwsMovie(100, 200), {}}, Verdict::Skipped, 0, "not sane"},
        VerdictCase{"a damaged gzip stream",
                    {damaged(test::gzipped(MOVIE)), {"Content-Encoding: gzip"}},
                    Verdict::Skipped,
                    0,
                    "cannot be undone"},
        VerdictCase{"a gzip stream cut off",
                    {test::gzipped(MOVIE).substr(0, 60), {"Content-Encoding: gzip"}},
                    Verdict::Skipped,
                    0,
                    "ends early"},
        VerdictCase{"a movie said to be gzip",
                    {MOVIE, {"Content-Encoding: gzip"}},
                    Verdict::Skipped,
                    0,
                    "cannot be undone"}),
    test::LabelName());

// An image's signature at the start of the body settles the entry: the rest, damaged or not, is not read.
TEST(CachedMovie, AnEntryThatStartsWithAnImageIsPassedOverUnread) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, 'p');
    const BothCaches caches({png, {}});
    for (const fs::path& path : {caches.simplePath(), caches.cache2Path()}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(check(path).verdict, Verdict::NotAMovie);
        std::string file = test::readFile(path);
        file.replace(file.size() - 40, 40, std::string(40, 'x'));
        test::writeFile(path, file);
        EXPECT_EQ(check(path).verdict, Verdict::NotAMovie);
    }
    // Damaged past its head, a body of another kind is a damaged entry.
    const BothCaches other({"<html>" + std::string(20000, 'h'), {}});
    for (const fs::path& path : {other.simplePath(), other.cache2Path()}) {
        SCOPED_TRACE(path.filename().string());
        std::string file = test::readFile(path);
        file.replace(file.size() - 40, 40, std::string(40, 'x'));
        test::writeFile(path, file);
        EXPECT_EQ(check(path).verdict, Verdict::Skipped);
    }
}

TEST(CachedMovie, AGzipBombIsSkippedAtTheBound) {
    const std::string header = fwsDeclaring(0xFFFFFFFF, 8);
    const BothCaches caches({test::gzippedZeros(header, MAX_DECODED_MOVIE_SIZE), {"Content-Encoding: gzip"}});
    for (const fs::path& path : {caches.simplePath(), caches.cache2Path()}) {
        const EntryCheck result = check(path);
        EXPECT_EQ(result.verdict, Verdict::Skipped);
        EXPECT_EQ(result.problem,
                  "the body's content coding cannot be undone: the coded body decodes to more "
                  "than 268435456 bytes");
    }
}

TEST(CachedMovie, AMovieTheBrowserMarkedCutOffIsSkipped) {
    Response response{MOVIE, {}};
    response.simpleFlags = 3 | (1u << 12);
    const EntryCheck result = check(BothCaches(response).simplePath());
    EXPECT_EQ(result.verdict, Verdict::Skipped);
    EXPECT_NE(result.problem.find("marked it cut off"), std::string::npos) << result.problem;
}

TEST(CachedMovie, ACodedBodyThatFailsItsChecksumIsSkipped) {
    test::TempDir dir;
    test::SimpleCacheParts parts;
    parts.body = test::gzipped(MOVIE);
    parts.head = test::simpleCacheHead({"HTTP/1.1 200 OK", "Content-Encoding: gzip"});
    std::string file = test::simpleCacheEntry(parts);
    const size_t crcAt = 24 + parts.key.size() + parts.body.size() + 12;
    file[crcAt] = static_cast<char>(~file[crcAt]);
    test::writeFile(dir / SIMPLE_NAME, file);
    test::writeFile(dir / "index-dir" / "the-real-index", "");
    const EntryCheck result = check(dir / SIMPLE_NAME);
    EXPECT_EQ(result.verdict, Verdict::Skipped);
    EXPECT_EQ(result.problem, "the body does not match its checksum");
}

TEST(CachedMovie, EntriesAreKnownByNameAndPlace) {
    test::TempDir dir;
    test::writeFile(dir / "simple" / "index", "");
    fs::create_directories(dir / "simple-dir" / "index-dir");
    fs::create_directories(dir / "plain");
    struct Case {
        fs::path path;
        CacheEntryKind kind;
    };
    const Case cases[] = {
        {dir / "simple" / "0123456789abcdef_0", CacheEntryKind::SimpleCache},
        {dir / "simple-dir" / "0123456789ABCDEF_0", CacheEntryKind::SimpleCache},
        {dir / "plain" / "0123456789abcdef_0", CacheEntryKind::None},
        {dir / "simple" / "0123456789abcdef_1", CacheEntryKind::None},
        {dir / "simple" / "0123456789abcdeg_0", CacheEntryKind::None},
        {dir / "simple" / "0123456789abcde_0", CacheEntryKind::None},
        {dir / "simple" / "index", CacheEntryKind::None},
        {dir / "ff" / "cache2" / "entries" / CACHE2_NAME, CacheEntryKind::Cache2},
        {dir / "ff" / "cache2" / "entries" / "0123456789abcdef0123456789abcdef01234567",
         CacheEntryKind::Cache2},
        {dir / "ff" / "cache2" / "doomed" / CACHE2_NAME, CacheEntryKind::None},
        {dir / "ff" / "entries" / CACHE2_NAME, CacheEntryKind::None},
        {dir / "ff" / "cache2" / "entries" / "0123456789ABCDEF0123456789ABCDEF0123456", CacheEntryKind::None},
        {dir / "ff" / "cache2" / "entries" / "0123456789ABCDEF0123456789ABCDEF0123456Z",
         CacheEntryKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cacheEntryKindOf(c.path), c.kind) << c.path;
    }
    EXPECT_TRUE(isCache2EntriesFolder("/a/cache2/entries/"));
    EXPECT_TRUE(isCache2EntriesFolder("cache2/entries"));
    EXPECT_FALSE(isCache2EntriesFolder("/a/xcache2/entries/"));
    EXPECT_FALSE(isCache2EntriesFolder("/a/cache2/entries/x/"));
}

TEST(CachedMovie, IsNamedAfterItsUrl) {
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {"http://example.com/games/pac.swf", "pac.swf"},
        {"https://example.com/games/pac.swf?level=2&x=/y", "pac.swf"},
        {"https://example.com/games/pac.swf#start", "pac.swf"},
        {"https://example.com/games/pac.swf?a#b/c", "pac.swf"},
        {"http://example.com/loader.php?id=7", "loader.php"},
        {"http://example.com/my%20movie.swf", "my%20movie.swf"},
        {"http://example.com/games/tiger/", "example.com.swf"},
        {"http://example.com", "example.com.swf"},
        {"http://example.com?q=1", "example.com.swf"},
        {"http://user:secret@example.com:8080/", "example.com.swf"},
        {"http://127.0.0.1:8731/games/", "127.0.0.1.swf"},
        {"http://[::1]:8080/", "[::1].swf"},
        {"http://example.com/a/..", "example.com.swf"},
        {"http://example.com/a/.", "example.com.swf"},
        {"http:///", "movie.swf"},
        // A last segment of ".swf" alone would be a hidden file without a name.
        {"http://example.com/games/.swf", "example.com.swf"},
        {"http://example.com:8080/.SWF?x=1", "example.com.swf"},
        {"http://example.com/games/a.swf.swf", "a.swf.swf"},
        {"http://example.com/games/..swf", "..swf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cachedMovieName(c.url), c.name) << c.url;
    }
    const std::string longSegment(256, 'a');
    EXPECT_EQ(cachedMovieName("http://example.com/" + longSegment), "example.com.swf");
    EXPECT_EQ(cachedMovieName("http://example.com/" + longSegment.substr(1)), longSegment.substr(1));
}

}  // namespace
}  // namespace corvelle
