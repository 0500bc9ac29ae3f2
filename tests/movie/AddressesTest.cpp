// The rules that turn the names a movie gives into addresses and places in a saved set: web archive
// captures, names that are not fetched, resolution and the set's layout.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "movie/ArchiveCapture.h"
#include "movie/ContentPath.h"
#include "movie/NameResolution.h"

namespace corvelle {
namespace {

TEST(ArchiveCapture, TellsCapturesAndTheirRawAddress) {
    const struct {
        const char* address;
        const char* archive;  // nullptr: not a capture
        const char* timestamp = nullptr;
        const char* flag = nullptr;
        const char* original = nullptr;
        const char* raw = nullptr;
    } cases[] = {
        {"https://web.archive.org/web/20090101000000/http://example.com/game.swf",
         "https://web.archive.org/web/", "20090101000000", "", "http://example.com/game.swf",
         "https://web.archive.org/web/20090101000000id_/http://example.com/game.swf"},
        {"https://web.archive.org/web/2009id_/http://example.com/a/b.swf?x=1", "https://web.archive.org/web/",
         "2009", "id_", "http://example.com/a/b.swf?x=1",
         "https://web.archive.org/web/2009id_/http://example.com/a/b.swf?x=1"},
        {"http://archive.example.org/wayback/20100203oe_/https://cdn.example.com/m.swf",
         "http://archive.example.org/wayback/", "20100203", "oe_", "https://cdn.example.com/m.swf",
         "http://archive.example.org/wayback/20100203id_/https://cdn.example.com/m.swf"},
        {"https://arquivo.example.pt/wayback/1/http:/example.com/x.swf",
         "https://arquivo.example.pt/wayback/", "1", "", "http://example.com/x.swf",
         "https://arquivo.example.pt/wayback/1id_/http://example.com/x.swf"},
        {"https://web.archive.org/web/2009/HTTPS://Example.com/", "https://web.archive.org/web/", "2009", "",
         "HTTPS://Example.com/", "https://web.archive.org/web/2009id_/HTTPS://Example.com/"},
        // Not captures.
        {"https://web.archive.org/web/123456789012345/http://example.com/a.swf", nullptr},  // 15 digits
        {"https://web.archive.org/web/2009/example.com/a.swf", nullptr},                    // no scheme
        {"https://web.archive.org/web/2009/ftp://example.com/a.swf", nullptr},
        {"https://web.archive.org/web/2009x_/http://example.com/a.swf", nullptr},  // one-letter flag
        {"https://web.archive.org/web/*/http://example.com/a.swf", nullptr},
        {"http://example.com/2009/http://", nullptr},
        {"http://example.com/games/2009/level.swf", nullptr},
        {"http://example.com/page?u=/2009/http://example.com/a.swf", nullptr},  // in the query
        {"file:///web/2009/http://example.com/a.swf", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<ArchiveCapture> capture = parseArchiveCapture(c.address);
        if (c.archive == nullptr) {
            EXPECT_FALSE(capture) << c.address;
            continue;
        }
        ASSERT_TRUE(capture) << c.address;
        EXPECT_EQ(capture->archive, c.archive) << c.address;
        EXPECT_EQ(capture->timestamp, c.timestamp) << c.address;
        EXPECT_EQ(capture->flag, c.flag) << c.address;
        EXPECT_EQ(capture->original, c.original) << c.address;
        EXPECT_EQ(rawCaptureAddress(*capture), c.raw) << c.address;
    }
}

TEST(NameResolution, NamesThatAreNotWebAddressesAreNeverFetched) {
    const struct {
        const char* name;
        bool web;
    } cases[] = {
        {"a.swf", true},
        {"../up.swf", true},
        {"/root.swf", true},
        {"//cdn.example.com/a.swf", true},
        {"http://example.com/a.swf", true},
        {"HTTPS://example.com/a.swf", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd.swf", false},
        {"javascript:alert(1).swf", false},
        {"ftp://example.com/a.swf", false},
        {"C:\\games\\a.swf", false},
        {"c:/games/a.swf", false},
        {"\\\\server\\share\\a.swf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!notWebReason(c.name).has_value(), c.web) << c.name;
    }
}

TEST(NameResolution, ResolvesAsThePlayerDoesKeepingTheQuery) {
    const struct {
        const char* base;
        const char* name;
        const char* resolved;
    } cases[] = {
        {"http://example.com/games/index.html", "level1.swf", "http://example.com/games/level1.swf"},
        {"http://example.com/games/index.html", "./loadable.swf?a=1&b=2",
         "http://example.com/games/loadable.swf?a=1&b=2"},
        {"http://example.com/games/index.html", "../media/clip.flv", "http://example.com/media/clip.flv"},
        {"http://example.com/games/index.html", "../../../../x.swf", "http://example.com/x.swf"},
        {"http://example.com/games/index.html", "/data/a.xml#part", "http://example.com/data/a.xml"},
        {"http://example.com/games/index.html", "//cdn.example.net/a.swf", "http://cdn.example.net/a.swf"},
        {"http://example.com/games/movie.swf?x=1", "parts/p.swf", "http://example.com/games/parts/p.swf"},
        {"file:///home/u/movies/test.swf", "data/a.txt", "file:///home/u/movies/data/a.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveName(c.base, c.name).value_or("(none)"), c.resolved) << c.base << " + " << c.name;
    }
}

TEST(NameResolution, DiskPathsMakeFileAddressesAndBack) {
    const std::string url = fileUrlOfPath("/tmp/a folder/m\xc3\xbasica #1.swf");
    EXPECT_EQ(url, "file:///tmp/a%20folder/m%C3%BAsica%20%231.swf");
    EXPECT_EQ(pathOfFileUrl(url).value_or(""), "/tmp/a folder/m\xc3\xbasica #1.swf");
    EXPECT_FALSE(pathOfFileUrl("file://otherhost/a.swf"));
    EXPECT_FALSE(pathOfFileUrl("http://example.com/a.swf"));
}

TEST(ContentPath, LaysFilesOutByHostAndPathInsideTheSet) {
    const struct {
        const char* url;
        const char* path;  // nullptr: no place in a set
    } cases[] = {
        {"http://example.com/games/a.swf", "content/example.com/games/a.swf"},
        {"https://Example.COM:8080/games/a.swf?v=2#x", "content/example.com/games/a.swf"},
        {"http://user:secret@example.com/a.swf", "content/example.com/a.swf"},
        {"http://example.com/my%20game/level%201.swf", "content/example.com/my game/level 1.swf"},
        {"http://example.com/a%2Fb.swf", "content/example.com/a_b.swf"},
        {"http://example.com//double//slash.swf", "content/example.com/double/slash.swf"},
        {"http://example.com/", "content/example.com/index.html"},
        {"http://example.com", "content/example.com/index.html"},
        {"http://example.com/games/", "content/example.com/games/index.html"},
        {"http://127.0.0.1:4000/x/test.swf", "content/127.0.0.1/x/test.swf"},
        {"http://example.com/%2e%2e/%2e%2e/etc/passwd", nullptr},
        {"http://example.com/a/%2E%2E/b.swf", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = contentPath(c.url);
        if (c.path == nullptr) {
            EXPECT_FALSE(path) << c.url << " gave " << path.value_or("").string();
        } else {
            EXPECT_EQ(path.value_or("(none)").generic_string(), c.path) << c.url;
        }
    }
}

}  // namespace
}  // namespace corvelle
