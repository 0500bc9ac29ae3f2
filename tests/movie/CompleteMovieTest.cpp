// Finding what movies load and saving complete sets, against movies served from loopback and lying on disk.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "movie/CompleteSet.h"
#include "movie/DependencyFinder.h"
#include "movie/FileFetchers.h"
#include "movie/Manifest.h"
#include "movie/NameResolution.h"
#include "movie/Sha256.h"
#include "tests/movie/MovieBuilder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using namespace test;

using Listed = std::vector<std::pair<std::string, std::string>>;  // address, status

// Reduces a report to addresses and statuses in the report's own order, so one comparison checks
// both content and order. The prefix comes off only where an address begins with it: with the
// server's root as prefix, its /m/a.txt shows as m/a.txt, while an address from elsewhere stays
// whole and so stands out in a failure.
Listed listed(const FindReport& report, const std::string& prefix = {}) {
    Listed out;
    for (const NamedFile& file : report.files) {
        std::string url = file.address.url;
        if (!prefix.empty() && url.rfind(prefix, 0) == 0) {
            url = url.substr(prefix.size());
        }
        out.emplace_back(url, statusName(file.status));
    }
    return out;
}

// The movie's only script pushes the names and then does nothing with them, so the tests built on
// it rely on the finder taking names from pushed strings and not just from load calls. All names
// go into one push record in the order given, which is the order the tests expect back.
std::string movieNaming(std::initializer_list<std::string_view> names) {
    return swfMovie(doAction(pushStrings(names)), MovieKind::Zlib);
}

// The handler runs after this function has returned, so it holds the bytes by value. The type is
// held as a bare pointer and must live as long as the server, as a string literal does. Handlers
// are tried in the order they were added, so a catch-all pattern has to come after these.
void serve(LoopbackServer& server, const std::string& path, const std::string& bytes,
           const char* type = "application/x-shockwave-flash") {
    server.http().Get(path, [bytes, type](const httplib::Request&, httplib::Response& response) {
        response.set_content(bytes, type);
    });
}

// Reads the manifest from disk, not the report in memory. The parser throws on malformed JSON,
// which fails the calling test.
nlohmann::json manifestOf(const fs::path& folder) {
    return nlohmann::json::parse(readFile(folder / "manifest.json"));
}

// Each folder's test.swf is searched on its own, and the result must agree in number, order and
// status. A missing file does not fail the search: avm1_load_vars lists bogus.txt as missing while
// ok() must still hold.
TEST(DependencyFinder, FindsExactlyWhatTheRealMoviesLoad) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    LoopbackServer server;
    ASSERT_TRUE(server.http().set_mount_point("/m", (sharedTestData() / "multifile").string()));
    server.start();
    // The names are relative to the movie's own folder. A query is part of the address, so
    // loadable.swf is listed with both its parameters.
    const std::map<std::string, Listed> expected = {
        {"avm1_load_vars", {{"testvars.txt", "found"}, {"bogus.txt", "missing"}}},
        {"avm1_loadmovie", {{"target.swf", "found"}}},
        {"avm1_mcl_loadclip", {{"target.swf", "found"}, {"invalid.txt", "found"}}},
        {"avm1_sound_load_start", {{"noise.mp3", "found"}}},
        {"avm1_xml_load", {{"whataload.xml", "found"}}},
        {"avm2_loader_events", {{"loadable.swf?paramOne=ValOne&paramTwo=ValTwo", "found"}}},
        {"avm2_url_loader", {{"data.txt", "found"}, {"data.bin", "found"}, {"missingFile.bin", "missing"}}},
        {"import_assets_avm1_imports_avm1", {{"right_eye.swf", "found"}}},
    };
    for (const auto& [folder, files] : expected) {
        WebFetcher web;
        FindOptions options;
        // Keeps the start movie out of the report, so the list holds just what it names. With the
        // default options, as in the page test below, the start movie is the first entry.
        options.listStarts = false;
        // The same prefix builds the start address and is cut from the results, so a name resolved
        // into another folder would keep its full address and fail the comparison.
        const std::string prefix = server.url("/m/" + folder + "/");
        const Result<FindReport> found = findMovieFiles({{prefix + "test.swf", {}, {}, {}}}, web, options);
        // EXPECT and not ASSERT, so that a failure in one folder still lets the others run.
        EXPECT_TRUE(found.ok()) << folder << ": " << found.reason;
        EXPECT_EQ(listed(found.value, prefix), files) << folder;
        for (const NamedFile& file : found.value.files) {
            EXPECT_EQ(file.namedBy, prefix + "test.swf");
        }
    }
}

// a.swf names b.swf and shared.xml, b.swf adds only c.swf, and c.swf adds nothing, since it names
// b.swf and itself. Without a record of the addresses already seen, the search would go round
// between a.swf and b.swf and list shared.xml twice.
TEST(DependencyFinder, MoviesThatLoadEachOtherAreReadOnce) {
    LoopbackServer server;
    serve(server, "/a.swf", movieNaming({"b.swf", "shared.xml"}));
    serve(server, "/b.swf", movieNaming({"a.swf", "shared.xml", "c.swf"}));
    serve(server, "/c.swf", movieNaming({"b.swf", "c.swf"}));
    serve(server, "/shared.xml", "<x/>", "text/xml");
    server.start();
    WebFetcher web;
    FindOptions options;
    options.listStarts = false;
    const Result<FindReport> found = findMovieFiles({{server.url("/a.swf"), {}, {}, {}}}, web, options);
    EXPECT_TRUE(found.ok()) << found.reason;
    // b.swf names a.swf as well, yet a.swf stays out of the list, because it is the start movie
    // and listStarts is off.
    EXPECT_EQ(listed(found.value, server.url("/")),
              (Listed{{"b.swf", "found"}, {"shared.xml", "found"}, {"c.swf", "found"}}));
    // By the list above, index 0 is b.swf and index 1 is shared.xml.
    EXPECT_TRUE(found.value.files[0].isMovie);
    EXPECT_FALSE(found.value.files[1].isMovie);
}

// A movie from another folder than its page: its names resolve against the page first, as the player does,
// and what is missing there is looked for beside the movie.
TEST(DependencyFinder, NamesResolveAgainstThePageThenBesideTheMovie) {
    LoopbackServer server;
    // both.xml lies in both folders and shows which is asked first, beside.xml lies only next to
    // the movie and shows the second try, and nowhere.xml lies in neither.
    serve(server, "/flash/game.swf", movieNaming({"both.xml", "beside.xml", "nowhere.xml"}));
    serve(server, "/site/both.xml", "page's", "text/xml");
    serve(server, "/flash/both.xml", "movie's", "text/xml");
    serve(server, "/flash/beside.xml", "movie's", "text/xml");
    server.start();
    WebFetcher web;
    const Result<FindReport> found =
        findMovieFiles({{server.url("/flash/game.swf"), server.url("/site/index.html"),
                         server.url("/site/index.html"), "page"}},
                       web);
    // nowhere.xml appears once, under the page's folder, although two addresses are possible for
    // it: the one asked first stands for the name.
    EXPECT_EQ(listed(found.value, server.url("/")), (Listed{{"flash/game.swf", "found"},
                                                            {"site/both.xml", "found"},
                                                            {"flash/beside.xml", "found"},
                                                            {"site/nowhere.xml", "missing"}}));
    EXPECT_EQ(found.value.files[0].namedBy, server.url("/site/index.html"));
}

// Skipped names stay in the report as the movie wrote them, and they do not stop the search:
// ok.txt comes last and is still found.
TEST(DependencyFinder, NamesThatAreNotWebAddressesAreListedAsSkipped) {
    LoopbackServer server;
    serve(server, "/m.swf", movieNaming({"file:///etc/passwd.swf", "C:\\games\\level.swf", "ok.txt"}));
    serve(server, "/ok.txt", "ok", "text/plain");
    server.start();
    WebFetcher web;
    FindOptions options;
    options.listStarts = false;
    const Result<FindReport> found = findMovieFiles({{server.url("/m.swf"), {}, {}, {}}}, web, options);
    EXPECT_EQ(listed(found.value, server.url("/")), (Listed{{"file:///etc/passwd.swf", "skipped"},
                                                            {"C:\\games\\level.swf", "skipped"},
                                                            {"ok.txt", "found"}}));
}

// A start movie that cannot be read fails the whole search with a reason, unlike a file named by a
// movie, which is only listed as missing.
TEST(DependencyFinder, AMovieThatCannotBeHadOrIsNoMovieFails) {
    LoopbackServer server;
    serve(server, "/page.html", "<html></html>", "text/html");
    // Twelve bytes are the eight-byte header and the first four of the zlib stream, so the
    // signature is still good and only the body falls short.
    serve(server, "/cut.swf", movieNaming({"a.txt"}).substr(0, 12));
    server.start();
    WebFetcher web;
    FindOptions options;
    options.listStarts = false;
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/nothing.swf", "HTTP 404 Not Found"},
        {"/page.html", "not a Flash movie"},
        {"/cut.swf", "the movie is cut short"},
    };
    for (const auto& c : cases) {
        const Result<FindReport> found = findMovieFiles({{server.url(c.path), {}, {}, {}}}, web, options);
        EXPECT_EQ(found.outcome, Outcome::Failed) << c.path;
        // The reasons are compared word for word, so rewording one of them breaks this test.
        EXPECT_EQ(found.reason, c.reason) << c.path;
    }
}

// The limits apply one after the other. Of five names, four pass the limit for one movie and one
// is left out; of those four, three pass the limit for all files and one more is left out. So each
// message counts 1.
TEST(DependencyFinder, LimitsSayWhatTheyLeftOut) {
    LoopbackServer server;
    serve(server, "/m.swf", movieNaming({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}));
    // One pattern answers for all five files, so a name absent from the report was left out by a
    // limit and not by a failed fetch.
    server.http().Get(R"(/\d\.txt)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("x", "text/plain");
    });
    server.start();
    WebFetcher web;
    FindOptions options;
    options.listStarts = false;
    options.maxFilesPerMovie = 4;
    options.maxFiles = 3;
    const Result<FindReport> found = findMovieFiles({{server.url("/m.swf"), {}, {}, {}}}, web, options);
    // The start movie is not listed here and takes none of the three places.
    EXPECT_EQ(found.value.files.size(), 3u);
    EXPECT_EQ(
        found.value.leftOut,
        (std::vector<std::string>{server.url("/m.swf") + ": 1 more names left out (at most 4 from one movie)",
                                  server.url("/m.swf") + ": 1 names left out (at most 3 files in all)"}));
}

// A movie on disk: its files are looked for beside it, never outside its folder, whatever its names say.
TEST(DependencyFinder, MoviesOnDiskAreLookedForBesideThemselvesOnly) {
    TempDir root;
    const fs::path folder = root / "game";
    // The file really exists, so its skipped status shows that it was refused for where it lies;
    // absent.txt shows what a file that is simply not there looks like.
    writeFile(root / "secret.txt", "not the movie's");
    writeFile(folder / "data" / "level.xml", "<l/>");
    // By its text, game/link.txt lies inside the folder. Only looking at the link on disk shows
    // that it leads out.
    fs::create_symlink(root / "secret.txt", folder / "link.txt");
    // Seven names give six entries below, because ../secret.txt and data/../../secret.txt resolve
    // to the same file.
    writeFile(folder / "test.swf",
              movieNaming({"data/level.xml", "../secret.txt", "data/../../secret.txt", "/etc/hostname.txt",
                           "link.txt", "file:///etc/passwd.txt", "absent.txt"}));
    WebFetcher web;
    DiskFetcher disk(folder, web);
    FindOptions options;
    options.listStarts = false;
    const Result<FindReport> found =
        findMovieFiles({{fileUrlOfPath(folder / "test.swf"), {}, {}, {}}}, disk, options);
    EXPECT_TRUE(found.ok()) << found.reason;
    // The prefix is the parent of the game folder, so a name that climbed out shows as secret.txt
    // and one that stayed inside begins with game/. Other places on the disk keep their full file
    // address.
    const std::string prefix = fileUrlOfPath(root.path()) + "/";
    EXPECT_EQ(listed(found.value, prefix), (Listed{{"game/data/level.xml", "found"},
                                                   {"secret.txt", "skipped"},
                                                   {"file:///etc/hostname.txt", "skipped"},
                                                   {"game/link.txt", "skipped"},
                                                   {"file:///etc/passwd.txt", "skipped"},
                                                   {"game/absent.txt", "missing"}}));
}

// The test framework makes a new object for each test, so each has its own root and an empty set
// folder, and no test sees what another has saved.
class CompleteSet : public ::testing::Test {
protected:
    // Everything is saved under set/, so what leaves it would show beside it.
    fs::path folder() const { return root / "set"; }
    void SetUp() override { fs::create_directories(folder()); }

    // Every file under the root, relative to it.
    std::vector<std::string> filesUnderRoot() const {
        std::vector<std::string> files;
        // Only regular files are collected, so an empty folder left behind does not show. The
        // order of a directory walk is unspecified, hence the sort before lists are compared.
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            if (entry.is_regular_file()) {
                // The generic form has forward slashes on every platform, to match the paths
                // written in the tests.
                files.push_back(fs::relative(entry.path(), root.path()).generic_string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir root;
};

// Checks one save from three sides: the tree on disk, the manifest, and the set opened again from
// its folder.
TEST_F(CompleteSet, SavesTheTreeAndAManifestWhoseDigestsMatch) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    LoopbackServer server;
    ASSERT_TRUE(server.http().set_mount_point("/m", (sharedTestData() / "multifile").string()));
    serve(server, "/page.html", "", "text/html");
    server.start();
    const std::string page = server.url("/page.html");
    // Both movies come with the page, so bogus.txt is looked for at the server's root first and
    // beside avm1_load_vars/test.swf second.
    const std::vector<StartMovie> movies = {
        {server.url("/m/avm2_loader_events/test.swf"), page, page, "page"},
        {server.url("/m/avm1_load_vars/test.swf"), page, page, "page"},
    };
    const Result<CompleteSetReport> saved = saveCompleteSet(page, movies, folder(), {});
    EXPECT_TRUE(saved.ok()) << saved.reason;
    // Four saved files and the manifest, nothing else: bogus.txt leaves no file behind, and the
    // query of loadable.swf is not part of its file name.
    EXPECT_EQ(filesUnderRoot(), (std::vector<std::string>{
                                    "set/content/127.0.0.1/m/avm1_load_vars/test.swf",
                                    "set/content/127.0.0.1/m/avm1_load_vars/testvars.txt",
                                    "set/content/127.0.0.1/m/avm2_loader_events/loadable.swf",
                                    "set/content/127.0.0.1/m/avm2_loader_events/test.swf",
                                    "set/manifest.json",
                                }));
    const nlohmann::json manifest = manifestOf(folder());
    EXPECT_EQ(manifest["source"], page);
    EXPECT_EQ(manifest["saved"].get<std::string>().size(), 20u);
    // The manifest does not list itself, so the five files on disk make four entries. The count is
    // an ASSERT because entries are read by index further down.
    ASSERT_EQ(manifest["files"].size(), 4u);
    for (const auto& file : manifest["files"]) {
        const fs::path path = folder() / file["path"].get<std::string>();
        // Digest and size are worked out again from the file on disk, so an entry describing other
        // bytes than those saved fails here.
        EXPECT_EQ(file["sha256"], sha256OfFile(path)) << path;
        EXPECT_EQ(file["size"], fs::file_size(path)) << path;
        // The archive test below expects this key; for files straight from a server it is absent,
        // not empty.
        EXPECT_EQ(file.contains("capture"), false);
    }
    // The movies the page names come first, then what they load, in the order found.
    EXPECT_EQ(manifest["files"][0]["named_by"], page);
    EXPECT_EQ(manifest["files"][0]["how"], "page");
    // Indexes 0 and 1 are the two start movies, so 2 is the first file that a movie named. Its url
    // keeps the query that its path has lost.
    EXPECT_EQ(manifest["files"][2]["url"],
              server.url("/m/avm2_loader_events/loadable.swf?paramOne=ValOne&paramTwo=ValTwo"));
    EXPECT_EQ(manifest["files"][2]["named_by"], server.url("/m/avm2_loader_events/test.swf"));
    EXPECT_EQ(manifest["files"][2]["how"], "DoABC");
    // Missing against the page and beside the movie: listed by the address the player asks for first.
    ASSERT_EQ(manifest["missing"].size(), 1u);
    EXPECT_EQ(manifest["missing"][0]["url"], server.url("/bogus.txt"));
    // Each of the two tries gives its own reason, the page's first, so a reader can tell that the
    // movie's folder was asked as well.
    EXPECT_EQ(manifest["missing"][0]["reason"], "HTTP 404 Not Found; beside the movie, " +
                                                    server.url("/m/avm1_load_vars/bogus.txt") +
                                                    ": HTTP 404 Not Found");

    // The set answers for the addresses it holds, the same file with another query, and nothing else.
    const Result<SavedSet> set = SavedSet::open(folder());
    ASSERT_TRUE(set.ok()) << set.reason;
    EXPECT_EQ(set.value.source(), page);
    const fs::path loadable = folder() / "content/127.0.0.1/m/avm2_loader_events/loadable.swf";
    EXPECT_EQ(
        set.value.fileFor(server.url("/m/avm2_loader_events/loadable.swf?paramOne=ValOne&paramTwo=ValTwo")),
        loadable);
    // This query was never saved, so the match has to come from the address without its query.
    EXPECT_EQ(set.value.fileFor(server.url("/m/avm2_loader_events/loadable.swf?other=1")), loadable);
    // The manifest knows this address only within the reason of a missing entry, so there is no
    // file to give.
    EXPECT_EQ(set.value.fileFor(server.url("/m/avm1_load_vars/bogus.txt")), std::nullopt);
    EXPECT_EQ(set.value.fileFor("http://elsewhere.example/a.swf"), std::nullopt);
}

// A capture in a web archive is fetched raw, its files from the same archive at the same time, and laid
// out under the original host.
TEST_F(CompleteSet, ArchiveCapturesAreSavedRawUnderTheirOriginalHost) {
    // The keys are original addresses. They match only if levels/one.swf resolves against /play/
    // and /sounds/theme.mp3 against the root of the original host, not that of the archive server.
    // The handler refers to this map, which is declared before the server and so outlives it.
    const std::map<std::string, std::string> archived = {
        {"http://games.example.com/play/game.swf", movieNaming({"levels/one.swf", "http://../evil.swf"})},
        {"http://games.example.com/play/levels/one.swf", movieNaming({"/sounds/theme.mp3"})},
        {"http://games.example.com/sounds/theme.mp3", "ID3 sound"},
    };
    LoopbackServer server;
    // The three groups are the capture time, the optional id_ mark and the original address.
    server.http().Get(R"(/web/(\d+)(id_)?/(.*))",
                      [&archived](const httplib::Request& request, httplib::Response& response) {
                          const auto found = archived.find(request.matches[3]);
                          // Another capture time gets a 404, so a file asked for at a different
                          // time than its movie would end up missing.
                          if (request.matches[1] != "20090101" || found == archived.end()) {
                              response.status = 404;
                              return;
                          }
                          // Only the raw form holds the bytes as they were; the replayed one is rewritten.
                          response.set_content(request.matches[2] == "id_" ? found->second : "rewritten",
                                               "application/octet-stream");
                      });
    server.start();
    // This address lacks the id_ mark, while fetched_from below must have it, so the save has to
    // add it.
    const std::string capture = server.url("/web/20090101/http://games.example.com/play/game.swf");
    const Result<CompleteSetReport> saved =
        saveCompleteSet(capture, {{capture, {}, capture, "address"}}, folder(), {});
    EXPECT_TRUE(saved.ok()) << saved.reason;
    EXPECT_EQ(filesUnderRoot(), (std::vector<std::string>{
                                    "set/content/games.example.com/play/game.swf",
                                    "set/content/games.example.com/play/levels/one.swf",
                                    "set/content/games.example.com/sounds/theme.mp3",
                                    "set/manifest.json",
                                }));
    // Had the replayed form been fetched, the file would hold the word "rewritten".
    EXPECT_EQ(readFile(folder() / "content/games.example.com/sounds/theme.mp3"), "ID3 sound");
    const nlohmann::json manifest = manifestOf(folder());
    ASSERT_EQ(manifest["files"].size(), 3u);
    EXPECT_EQ(manifest["files"][0]["url"], "http://games.example.com/play/game.swf");
    EXPECT_EQ(manifest["files"][0]["capture"], "20090101");
    EXPECT_EQ(manifest["files"][0]["fetched_from"],
              server.url("/web/20090101id_/http://games.example.com/play/game.swf"));
    EXPECT_EQ(manifest["files"][2]["url"], "http://games.example.com/sounds/theme.mp3");
    EXPECT_EQ(manifest["files"][2]["fetched_from"],
              server.url("/web/20090101id_/http://games.example.com/sounds/theme.mp3"));
    // A hostile host in an archived name has no place in the set.
    ASSERT_EQ(manifest["missing"].size(), 1u);
    EXPECT_EQ(manifest["missing"][0]["reason"], "not saved: its address gives no safe file name");
    const Result<SavedSet> set = SavedSet::open(folder());
    // The set answers for the original address and, two lines on, for the address of the capture
    // as well.
    EXPECT_EQ(set.value.fileFor("http://games.example.com/play/levels/one.swf"),
              folder() / "content/games.example.com/play/levels/one.swf");
    EXPECT_EQ(set.value.fileFor(capture), folder() / "content/games.example.com/play/game.swf");
}

// Hostile names and a hostile manifest: nothing is written or served from outside the set's folder.
TEST_F(CompleteSet, NothingLeavesTheFolder) {
    LoopbackServer server;
    // The names climb in plain text, with encoded dots, and with encoded slashes and backslashes;
    // two more are not web addresses at all.
    serve(server, "/games/m.swf",
          movieNaming({"../../../../etc/passwd.swf", "/%2e%2e/%2e%2e/up.txt", "a%2F..%2F..%2Fb.txt",
                       "file:///etc/passwd.swf", "C:\\x.swf", "..%5C..%5Cwin.txt"}));
    // Added after the movie's own handler, so it answers for all other paths. Since those requests
    // succeed, a name leading out of the folder would really be written and be seen, instead of
    // passing as missing.
    server.http().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("served anyway", "text/plain");
    });
    server.start();
    const Result<CompleteSetReport> saved =
        saveCompleteSet("m", {{server.url("/games/m.swf"), {}, "m", "address"}}, folder(), {});
    EXPECT_TRUE(saved.ok()) << saved.reason;
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // path begins with set/.
    for (const std::string& file : filesUnderRoot()) {
        EXPECT_EQ(file.rfind("set/", 0), 0u) << file;
    }
    EXPECT_TRUE(fs::exists(folder() / "content/127.0.0.1/etc/passwd.swf"));  // the climb stops at the root
    // An encoded slash or backslash becomes an underscore and not a folder separator, so the whole
    // name stays one file in games/: a%2F..%2F..%2Fb.txt gives a_.._.._b.txt.
    EXPECT_TRUE(fs::exists(folder() / "content/127.0.0.1/games/a_.._.._b.txt"));
    EXPECT_TRUE(fs::exists(folder() / "content/127.0.0.1/games/.._.._win.txt"));

    // Replaces the good manifest with one whose paths lead out, the first by climbing and the
    // second by being absolute.
    writeFile(folder() / "manifest.json",
              R"({"source": "x", "files": [{"url": "http://evil.example/a.swf", "path": "../../outside.txt"},
                 {"url": "http://evil.example/b.swf", "path": "/etc/passwd"}]})");
    // The file has to exist, or finding nothing for the first address would prove nothing.
    writeFile(root / "outside.txt", "outside");
    const Result<SavedSet> set = SavedSet::open(folder());
    // Bad paths do not make the set unreadable: it opens, and those addresses simply get no file.
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set.value.fileFor("http://evil.example/a.swf"), std::nullopt);
    EXPECT_EQ(set.value.fileFor("http://evil.example/b.swf"), std::nullopt);
    // Text that is not JSON, in contrast, must fail the opening itself, through the result and not
    // by an exception.
    writeFile(folder() / "manifest.json", "{not json");
    EXPECT_FALSE(SavedSet::open(folder()).ok());
}

TEST_F(CompleteSet, AFailedDownloadKeepsTheFileAlreadyThere) {
    RawServer server([](RawConnection& connection) {
        if (connection.target() == "/m.swf") {
            connection.send(httpResponse(200, movieNaming({"big.flv"})));
            return;
        }
        // The status is 200 and bytes do arrive, so the failure shows only once the download is
        // under way: 3000 of the 100000 bytes promised, then a reset.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(3000, 'x'));
        connection.reset();
    });
    // Put where big.flv would be saved. Its content must survive, so the new bytes cannot be
    // written straight over it.
    writeFile(folder() / "content/127.0.0.1/big.flv", "the old video");
    const Result<CompleteSetReport> saved =
        saveCompleteSet("m", {{server.url("/m.swf"), {}, "m", "address"}}, folder(), {});
    EXPECT_TRUE(saved.ok());
    ASSERT_EQ(saved.value.found.files.size(), 2u);
    EXPECT_EQ(saved.value.found.files[1].status, FileStatus::Missing);
    EXPECT_EQ(readFile(folder() / "content/127.0.0.1/big.flv"), "the old video");
    // Just these two names: no partly written file may stay behind under another one.
    EXPECT_EQ(namesIn(folder() / "content/127.0.0.1"), (std::set<std::string>{"big.flv", "m.swf"}));
}

// A cancelled save still writes its manifest, so the folder can be read as a set of the files that
// were finished.
TEST_F(CompleteSet, CancellingStopsAndTheManifestHoldsWhatWasSaved) {
    LoopbackServer server;
    serve(server, "/a.swf", movieNaming({"b.txt", "c.txt"}));
    serve(server, "/b.txt", "b", "text/plain");
    serve(server, "/c.txt", "c", "text/plain");
    server.start();
    std::atomic<bool> cancel{false};
    FindProgress progress;
    CompleteSetOptions options;
    // The options hold pointers to cancel and progress, so both must outlive the save.
    options.find.cancel = &cancel;
    options.find.progress = &progress;
    // Cancelling from the callback for b.txt fixes the moment: a.swf and b.txt are done, while
    // c.txt is known but not fetched. That gives 2 files done of 3 known.
    options.find.onFile = [&cancel](const NamedFile& file) {
        if (file.address.url.ends_with("b.txt")) {
            cancel = true;
        }
    };
    const Result<CompleteSetReport> saved =
        saveCompleteSet("a", {{server.url("/a.swf"), {}, "a", "address"}}, folder(), options);
    EXPECT_EQ(saved.outcome, Outcome::Cancelled);
    EXPECT_EQ(manifestOf(folder())["files"].size(), 2u);
    EXPECT_EQ(progress.filesDone.load(), 2u);
    EXPECT_EQ(progress.filesKnown.load(), 3u);
    // The size of a.swf plus the single byte of b.txt.
    EXPECT_EQ(progress.bytesDone.load(), fs::file_size(folder() / "content/127.0.0.1/a.swf") + 1);
    EXPECT_FALSE(fs::exists(folder() / "content/127.0.0.1/c.txt"));
}

}  // namespace
}  // namespace corvelle
