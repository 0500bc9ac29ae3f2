#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "movie/NameResolution.h"
#include "movie/ServedFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;

// What a case expects: the file it serves, relative to the test's folder, or nothing.
struct ServedCase {
    const char* label;
    const char* url;     // relative to the movie's base address unless it has a scheme
    const char* served;  // a path relative to the test's folder; nullptr when nothing is served
};

bool hasScheme(const std::string& url) {
    const size_t colon = url.find(':');
    return colon != std::string::npos && url.find('/') > colon;
}

void expectServed(const ServedFiles& files, const ServedCase& c, const std::filesystem::path& root) {
    // Names go as they are after a folder's address, so that what the player would tidy away reaches the
    // rules too; against a movie's address they resolve as the player resolves them.
    std::string url = c.url;
    if (!hasScheme(url)) {
        url = files.base().ends_with('/') ? files.base() + url : resolveName(files.base(), url).value_or("");
    }
    const ServedFile file = files.locate(url);
    if (c.served == nullptr) {
        EXPECT_EQ(file.from, ServedFile::From::Nowhere) << url << " served " << file.path << file.url;
        EXPECT_FALSE(file.reason.empty());
        return;
    }
    ASSERT_EQ(file.from, ServedFile::From::Disk) << url << ": " << file.reason;
    EXPECT_EQ(file.path, std::filesystem::canonical(root / c.served));
}

// A movie in a folder of its own, beside files it may load and the ways out of that folder a hostile movie
// or a careless folder offers.
class MovieFolder : public ::testing::TestWithParam<ServedCase> {
protected:
    static void SetUpTestSuite() {
        root = new test::TempDir;
        const std::filesystem::path game = *root / "movies" / "game";
        test::writeFile(game / "main.swf", "FWS");
        test::writeFile(game / "data.xml", "<data/>");
        test::writeFile(game / "sub" / "level.swf", "FWS");
        test::writeFile(*root / "movies" / "secret.txt", "secret");
        std::filesystem::create_symlink(*root / "movies" / "secret.txt", game / "out.txt");
        std::filesystem::create_directory_symlink(*root / "movies", game / "outdir");
        std::filesystem::create_symlink("sub/level.swf", game / "inlink.swf");
        std::filesystem::create_symlink("/dev/zero", game / "device");
        ASSERT_EQ(::mkfifo((game / "pipe").c_str(), 0600), 0);
    }
    static void TearDownTestSuite() { delete root; }

    static test::TempDir* root;
};

test::TempDir* MovieFolder::root = nullptr;

TEST_P(MovieFolder, ServesRegularFilesBesideTheMovieOnly) {
    const ServedFiles files = ServedFiles::forDiskMovie(*root / "movies" / "game" / "main.swf");
    EXPECT_EQ(files.base(), fileUrlOfPath(std::filesystem::canonical(*root / "movies" / "game")) + "/");
    EXPECT_FALSE(files.savedSet());
    expectServed(files, GetParam(), root->path());
}

INSTANTIATE_TEST_SUITE_P(
    Names, MovieFolder,
    ::testing::Values(ServedCase{"beside", "data.xml", "movies/game/data.xml"},
                      ServedCase{"below", "sub/level.swf", "movies/game/sub/level.swf"},
                      ServedCase{"down and up again", "sub/../data.xml", "movies/game/data.xml"},
                      ServedCase{"link inside", "inlink.swf", "movies/game/sub/level.swf"},
                      ServedCase{"dot dot", "../secret.txt", nullptr},
                      ServedCase{"encoded dot dot", "%2e%2e/secret.txt", nullptr},
                      ServedCase{"encoded slash", "sub%2f..%2f..%2fsecret.txt", nullptr},
                      ServedCase{"link out", "out.txt", nullptr},
                      ServedCase{"folder link out", "outdir/secret.txt", nullptr},
                      ServedCase{"device", "device", nullptr}, ServedCase{"fifo", "pipe", nullptr},
                      ServedCase{"folder", "sub", nullptr}, ServedCase{"missing", "missing.xml", nullptr},
                      ServedCase{"nul", "data.xml%00.txt", nullptr},
                      ServedCase{"web", "http://127.0.0.1/data.xml", nullptr},
                      ServedCase{"other file", "file:///etc/hostname", nullptr},
                      ServedCase{"file of another machine", "file://server/share/data.xml", nullptr},
                      ServedCase{"script", "javascript:alert(1)", nullptr}),
    test::LabelName());

// A saved complete set: its files by their original addresses, and nothing else.
class SavedSetFiles : public ::testing::TestWithParam<ServedCase> {
protected:
    static void SetUpTestSuite() {
        root = new test::TempDir;
        const std::filesystem::path set = *root / "set";
        test::writeFile(set / "content" / "games.example" / "flash" / "main.swf", "FWS");
        test::writeFile(set / "content" / "games.example" / "flash" / "data.xml", "<data/>");
        test::writeFile(set / "content" / "cdn.example" / "lib.swf", "FWS");
        test::writeFile(set / "notes.txt", "notes");
        test::writeFile(*root / "secret.txt", "secret");
        std::filesystem::create_symlink(*root / "secret.txt",
                                        set / "content" / "games.example" / "flash" / "linkout.xml");
        ASSERT_EQ(::mkfifo((set / "content" / "games.example" / "pipe").c_str(), 0600), 0);
        test::writeFile(set / "manifest.json", R"({"source": "http://games.example/play.html", "files": [
  {"url": "http://games.example/flash/main.swf", "path": "content/games.example/flash/main.swf"},
  {"url": "http://games.example/flash/data.xml", "path": "content/games.example/flash/data.xml"},
  {"url": "http://cdn.example/lib.swf", "path": "content/cdn.example/lib.swf"},
  {"url": "http://games.example/evil.xml", "path": "../secret.txt"},
  {"url": "http://games.example/abs.xml", "path": "/etc/hostname"},
  {"url": "http://games.example/notes.txt", "path": "notes.txt"},
  {"url": "http://games.example/pipe", "path": "content/games.example/pipe"}
]})");
    }
    static void TearDownTestSuite() { delete root; }

    static test::TempDir* root;
};

test::TempDir* SavedSetFiles::root = nullptr;

TEST_P(SavedSetFiles, ServesTheSetsFilesByTheirAddresses) {
    const ServedFiles files =
        ServedFiles::forDiskMovie(*root / "set" / "content" / "games.example" / "flash" / "main.swf");
    ASSERT_TRUE(files.savedSet());
    EXPECT_EQ(files.base(), "http://games.example/flash/");
    expectServed(files, GetParam(), root->path());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavedSetFiles,
    ::testing::Values(
        ServedCase{"relative", "data.xml", "set/content/games.example/flash/data.xml"},
        ServedCase{"absolute", "http://games.example/flash/data.xml",
                   "set/content/games.example/flash/data.xml"},
        ServedCase{"another query", "data.xml?level=2", "set/content/games.example/flash/data.xml"},
        ServedCase{"another host", "http://cdn.example/lib.swf", "set/content/cdn.example/lib.swf"},
        ServedCase{"https", "https://cdn.example/lib.swf", "set/content/cdn.example/lib.swf"},
        ServedCase{"itself", "main.swf", "set/content/games.example/flash/main.swf"},
        ServedCase{"listed outside", "http://games.example/evil.xml", nullptr},
        ServedCase{"listed absolute", "http://games.example/abs.xml", nullptr},
        ServedCase{"link out", "linkout.xml", nullptr},
        ServedCase{"fifo", "http://games.example/pipe", nullptr},
        ServedCase{"dot dot", "../../../notes.txt", nullptr},
        ServedCase{"listed outside the content", "http://games.example/notes.txt", nullptr},
        ServedCase{"encoded dot dot", "%2e%2e/%2e%2e/%2e%2e/manifest.json", nullptr},
        ServedCase{"not in the set", "http://other.example/x.swf", nullptr},
        ServedCase{"missing", "missing.xml", nullptr}, ServedCase{"disk", "file:///etc/hostname", nullptr},
        ServedCase{"file beside", "file:///main.swf", nullptr}),
    test::LabelName());

// A movie from the web: every http or https name goes to the web, nothing else anywhere.
TEST(WebMovieFiles, GoToTheWebOnly) {
    const ServedFiles files = ServedFiles::forWebMovie("http://games.example/flash/main.swf");
    EXPECT_EQ(files.base(), "http://games.example/flash/main.swf");
    const ServedFile web = files.locate("https://cdn.example/lib.swf?v=2");
    EXPECT_EQ(web.from, ServedFile::From::Web);
    EXPECT_EQ(web.url, "https://cdn.example/lib.swf?v=2");
    EXPECT_EQ(web.fallbackUrl, "");
    for (const char* url : {"file:///etc/hostname", "javascript:alert(1)", "ftp://games.example/x.swf",
                            "corvelle://player/", "data:text/plain,x", ""}) {
        EXPECT_EQ(files.locate(url).from, ServedFile::From::Nowhere) << url;
    }
}

// A movie found on a page: its names resolve against the page's folder, and what cannot be had there is
// looked for beside the movie, as the finder looks for it.
TEST(WebMovieFiles, FromAPageFallBackOnTheMoviesFolder) {
    const ServedFiles files =
        ServedFiles::forWebMovie("http://games.example/play/", "http://cdn.example/swf/game.swf?v=1");
    EXPECT_EQ(files.base(), "http://games.example/play/");
    const ServedFile beside = files.locate("http://games.example/play/parts/level.swf?x=1");
    EXPECT_EQ(beside.url, "http://games.example/play/parts/level.swf?x=1");
    EXPECT_EQ(beside.fallbackUrl, "http://cdn.example/swf/parts/level.swf?x=1");
    // An absolute name is had where it says only.
    EXPECT_EQ(files.locate("http://other.example/x.xml").fallbackUrl, "");
    // A movie in the page's own folder has nothing to fall back on.
    EXPECT_EQ(ServedFiles::forWebMovie("http://games.example/play/", "http://games.example/play/game.swf")
                  .locate("http://games.example/play/x.xml")
                  .fallbackUrl,
              "");
}

}  // namespace
}  // namespace corvelle
