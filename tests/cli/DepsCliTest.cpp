// corvelle-cli deps and save --complete, run as a user runs them, against movies served from loopback.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/movie/MovieBuilder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Runs the program with the given arguments after its own path and returns its exit code and what
// it wrote to standard output and standard error.
test::ProcessResult cli(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{test::programPath("corvelle-cli")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Without these a proxy named in the environment could be asked for the loopback addresses.
    // Both spellings are set because programs differ in which one they read.
    return test::runProcess(argv, {"no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"});
}

// Builds an LZMA-compressed movie whose one action block pushes the names as strings, so deps can
// find them only after decompressing, and reports them as "Push". The same names must give the
// same bytes each time, since a test below compares a saved file with a second call's result.
std::string movieNaming(std::initializer_list<std::string_view> names) {
    using namespace test;
    return swfMovie(doAction(pushStrings(names)), MovieKind::Lzma);
}

class DepsCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing folder only leaves /m unmounted. Tests that register their own handlers can
        // still run without the shared data.
        if (fs::is_directory(test::sharedTestData() / "multifile")) {
            server.http().set_mount_point("/m", (test::sharedTestData() / "multifile").string());
        }
        // Test bodies add their handlers after this point, so each must do so before the cli()
        // call that asks for them.
        server.start();
    }
    test::LoopbackServer server;
};

// Each real movie lists exactly the files it loads, those missing on purpose as missing.
TEST_F(DepsCli, ListsExactlyWhatTheRealMoviesLoad) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const struct {
        const char* folder;
        // In the order deps prints them, as the expected text is joined in this order and compared
        // whole.
        std::vector<std::pair<const char*, const char*>> files;  // name, status
        // One value serves a movie's whole list, so a movie whose names are found in two ways does
        // not fit this table.
        const char* how;
        // 1 as soon as one listed file is missing, otherwise 0.
        int exitCode;
    } cases[] = {
        {"avm1_load_vars", {{"testvars.txt", "found"}, {"bogus.txt", "missing"}}, "ConstantPool", 1},
        {"avm1_loadmovie", {{"target.swf", "found"}}, "GetURL2 loadMovie", 0},
        {"avm1_mcl_loadclip", {{"target.swf", "found"}, {"invalid.txt", "found"}}, "ConstantPool", 0},
        {"avm1_sound_load_start", {{"noise.mp3", "found"}}, "ConstantPool", 0},
        {"avm1_xml_load", {{"whataload.xml", "found"}}, "ConstantPool", 0},
        {"avm2_loader_events", {{"loadable.swf?paramOne=ValOne&paramTwo=ValTwo", "found"}}, "DoABC", 0},
        {"avm2_url_loader",
         {{"data.txt", "found"}, {"data.bin", "found"}, {"missingFile.bin", "missing"}},
         "DoABC",
         1},
        {"import_assets_avm1_imports_avm1", {{"right_eye.swf", "found"}}, "ImportAssets2", 0},
    };
    for (const auto& c : cases) {
        const std::string folder = server.url("/m/" + std::string(c.folder) + "/");
        const auto result = cli({"deps", folder + "test.swf"});
        std::string expected;
        for (const auto& [name, status] : c.files) {
            // A line is the file's address, its status, the movie that names it and how the name
            // was found, parted by tabs. A query in a name stays in the printed address, as with
            // loadable.swf, though the mounted folder is searched by path alone.
            expected += folder + name + "\t" + status + "\t" + folder + "test.swf\t" + c.how + "\n";
        }
        EXPECT_EQ(result.out, expected) << c.folder;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.folder << ": " << result.err;
    }
}

TEST_F(DepsCli, AMovieOnDiskHasItsFilesLookedForBesideIt) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const fs::path folder = test::sharedTestData() / "multifile" / "avm1_load_vars";
    // With -z a zero byte ends each field, and no tab or newline is written.
    const auto result = cli({"deps", "-z", (folder / "test.swf").string()});
    const std::string movie = (folder / "test.swf").string();
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes: "\0found\0"s has seven characters, while the plain
    // literal would count as empty when joined to a string. Two files with four fields each make
    // eight zero-ended fields.
    EXPECT_EQ(result.out, (folder / "testvars.txt").string() + "\0found\0"s + movie + "\0ConstantPool\0"s +
                              (folder / "bogus.txt").string() + "\0missing\0"s + movie + "\0ConstantPool\0"s);
    EXPECT_EQ(result.exitCode, 1);
    // A missing file is also told on standard error, apart from its entry in the list.
    EXPECT_EQ(result.err, "corvelle-cli: " + (folder / "bogus.txt").string() + ": missing: no such file\n");
}

// --base puts the movie on a page elsewhere: its names resolve there first, then beside the movie.
TEST_F(DepsCli, BaseIsWhereNamesResolveFirst) {
    // The movie lies under /flash/ and its config.xml only under /site/, so the base decides
    // whether the file is found.
    server.http().Get("/flash/game.swf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(movieNaming({"config.xml", "file:///etc/passwd.swf"}),
                             "application/x-shockwave-flash");
    });
    server.http().Get("/site/config.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<c/>", "text/xml");
    });
    const auto plain = cli({"deps", server.url("/flash/game.swf")});
    // Without a base the name becomes /flash/config.xml, which the server does not have.
    EXPECT_EQ(plain.exitCode, 1);
    const auto based = cli({"deps", "--base", server.url("/site/"), server.url("/flash/game.swf")});
    // The file: name is listed as skipped and does not count as missing, so the status stays 0.
    EXPECT_EQ(based.exitCode, 0) << based.err;
    EXPECT_EQ(based.out, server.url("/site/config.xml") + "\tfound\t" + server.url("/flash/game.swf") +
                             "\tPush\nfile:///etc/passwd.swf\tskipped\t" + server.url("/flash/game.swf") +
                             "\tPush\n");
    // The option may also follow the movie and take its value after an equals sign.
    const auto equals = cli({"deps", server.url("/flash/game.swf"), "--base=" + server.url("/site/")});
    EXPECT_EQ(equals.out, based.out);
}

TEST_F(DepsCli, AMovieThatCannotBeReadEndsWithStatus2) {
    server.http().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html></html>", "text/html");
    });
    test::TempDir folder;
    // The explicit length 8 keeps the three zero bytes, at which the literal would otherwise end.
    // The bytes form a valid header start (CWS, version 10, length 0x40 = 64), so reading gets as
    // far as the zlib data and fails there.
    writeFile(folder / "broken.swf", std::string("CWS\x0a\x40\x00\x00\x00", 8) + "not zlib at all");
    const struct {
        std::string movie;
        std::string reason;
    } cases[] = {
        {server.url("/page.html"), "not a Flash movie"},
        {server.url("/gone.swf"), "HTTP 404 Not Found"},
        {"http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/a.swf", "connection refused"},
        {(folder / "broken.swf").string(), "the movie's zlib data is damaged"},
    };
    for (const auto& c : cases) {
        const auto result = cli({"deps", c.movie});
        EXPECT_EQ(result.exitCode, 2) << c.movie;
        // Nothing may reach standard output, so a reader of the list never takes a failure for a
        // movie without files.
        EXPECT_EQ(result.out, "") << c.movie;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
    // In turn: no movie, two movies, an option without its value, and an option that deps does not
    // take. The first element spells out its type so that the loop's braced list can be deduced.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"deps"},
                                                  {"deps", "a.swf", "b.swf"},
                                                  {"deps", "--base"},
                                                  {"deps", "--deep", "a.swf"}}) {
        EXPECT_EQ(cli(wrong).exitCode, 64) << wrong.back();
    }
}

// No server is needed for the help, so this stands outside the fixture.
TEST(DepsCliUsage, HelpNamesDepsAndItsOptions) {
    const auto help = cli({"--help"});
    for (const char* text : {"deps MOVIE", "--base ADDRESS", "--complete", "manifest.json"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const auto deps = cli({"deps", "--help"});
    EXPECT_EQ(deps.exitCode, 0);
    EXPECT_NE(deps.out.find("Usage: corvelle-cli deps [OPTIONS] MOVIE"), std::string::npos) << deps.out;
    EXPECT_NE(deps.out.find("--base ADDRESS"), std::string::npos) << deps.out;
}

class SaveCompleteCli : public DepsCli {
protected:
    // A new fixture object is made for each test, so no test sees another's saved files.
    test::TempDir folder;
};

TEST_F(SaveCompleteCli, SavesAPageWithEverythingItsMoviesLoad) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    server.http().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<embed src=\"m/avm1_loadmovie/test.swf\" width=\"1\">"
            "<embed src=\"m/avm1_xml_load/test.swf\" width=\"1\">",
            "text/html");
    });
    const auto result = cli({"save", "--complete", server.url("/page.html"), folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The page names its movies relative to itself, and so are their files found.
    for (const char* file : {"avm1_loadmovie/test.swf", "avm1_loadmovie/target.swf", "avm1_xml_load/test.swf",
                             "avm1_xml_load/whataload.xml"}) {
        // Files go under content/, then the host without its port, then the path of the address.
        const fs::path saved = folder / "content/127.0.0.1/m" / file;
        EXPECT_EQ(readFile(saved), readFile(test::sharedTestData() / "multifile" / file)) << file;
    }
    const auto manifest = nlohmann::json::parse(readFile(folder / "manifest.json"));
    EXPECT_EQ(manifest["source"], server.url("/page.html"));
    // Two movies and one loaded file for each. The page itself is recorded as the source.
    EXPECT_EQ(manifest["files"].size(), 4u);
    EXPECT_NE(result.err.find("manifest.json: written"), std::string::npos) << result.err;
}

TEST_F(SaveCompleteCli, AMovieAddressIsSavedAsThatMovieWithOrWithoutComplete) {
    server.http().Get("/games/play.swf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(movieNaming({"level.xml", "gone.xml"}), "application/x-shockwave-flash");
    });
    server.http().Get("/games/level.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<l/>", "text/xml");
    });
    // The query is no part of the saved name: play.swf?v=3 is stored as play.swf.
    const auto plain = cli({"save", server.url("/games/play.swf?v=3"), folder.path().string()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    // The exact set shows that a plain save writes neither a manifest nor a content folder, and
    // that it leaves the movie's names alone: the missing gone.xml does not disturb its status 0.
    EXPECT_EQ(test::namesIn(folder.path()), std::set<std::string>{"play.swf"});
    EXPECT_EQ(readFile(folder / "play.swf"), movieNaming({"level.xml", "gone.xml"}));

    const auto complete = cli({"save", "--complete", server.url("/games/play.swf"), folder.path().string()});
    // gone.xml has no handler, so its 404 gives status 1, while the movie and level.xml are still
    // kept.
    EXPECT_EQ(complete.exitCode, 1) << complete.err;
    EXPECT_EQ(readFile(folder / "content/127.0.0.1/games/level.xml"), "<l/>");
    EXPECT_TRUE(fs::exists(folder / "content/127.0.0.1/games/play.swf"));
    EXPECT_NE(complete.err.find(server.url("/games/gone.xml") + ": not saved: HTTP 404"), std::string::npos)
        << complete.err;
}

// An archived movie is had raw (the replayed form is rewritten by the archive), saved plainly under its
// own name and completely under its original host.
TEST_F(SaveCompleteCli, AnArchivedMovieIsSavedRaw) {
    const std::string movie = movieNaming({"intro.xml"});
    // Group 1 is "id_" for a raw request and empty otherwise; group 2 is the path on the original
    // host. A request for 2009id_ and play/intro.xml gives "id_" and "play/intro.xml".
    server.http().Get(R"(/web/2009(id_)?/http://games.example.com/(.*))",
                      [movie](const httplib::Request& request, httplib::Response& response) {
                          const bool raw = request.matches[1] == "id_";
                          if (request.matches[2] == "play/game.swf") {
                              // The capture address given to the program lacks id_ and would yield
                              // the HTML. Saving the movie's bytes therefore proves that the raw
                              // form was requested.
                              response.set_content(raw ? movie : "<html>replayed</html>", "text/html");
                          } else if (request.matches[2] == "play/intro.xml") {
                              response.set_content("<intro/>", "text/xml");
                          } else {
                              response.status = 404;
                          }
                      });
    const std::string capture = server.url("/web/2009/http://games.example.com/play/game.swf");
    const auto plain = cli({"save", capture, folder.path().string()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(readFile(folder / "game.swf"), movie);

    const auto complete = cli({"save", "--complete", capture, folder.path().string()});
    EXPECT_EQ(complete.exitCode, 0) << complete.err;
    // The folder is named for the host inside the capture address, not for the loopback server
    // that answered.
    EXPECT_EQ(readFile(folder / "content/games.example.com/play/game.swf"), movie);
    EXPECT_EQ(readFile(folder / "content/games.example.com/play/intro.xml"), "<intro/>");
    const auto manifest = nlohmann::json::parse(readFile(folder / "manifest.json"));
    // Entry 0 is the movie and entry 1 the file it names, so the order of the entries matters
    // here. The capture is noted without the id_ mark, which appears only in the address fetched.
    EXPECT_EQ(manifest["files"][1]["capture"], "2009");
    EXPECT_EQ(manifest["files"][1]["fetched_from"],
              server.url("/web/2009id_/http://games.example.com/play/intro.xml"));
}

}  // namespace
}  // namespace corvelle
