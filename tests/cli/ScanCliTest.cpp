// corvelle-cli scan and save, run as a user runs them, against pages served from loopback.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvelle/Version.h"
#include "tests/support/Compression.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Process.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::programPath;
using test::readFile;
using test::runProcess;
using test::writeFile;

// Runs the program to its end and returns its exit code and both output streams. The test that
// must act while the program runs starts a RunningProcess itself.
test::ProcessResult cli(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{programPath("corvelle-cli")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Keep any proxy of the environment away from the loopback servers.
    return runProcess(argv, {"no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"});
}

// Splits at newlines and keeps empty lines in the middle: "a\n\nb" gives "a", "" and "b". A final
// newline adds no empty entry, so the size equals the number of lines written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Takes a last line that has no newline; empty text gives no lines.
    if (start < text.size()) {
        out.push_back(text.substr(start));
    }
    return out;
}

// Serves the real pages from a folder of a loopback site and hands each page's file and address to check;
// returns how many pages there were.
int forEachRealPage(const std::function<void(const fs::path& file, const std::string& address)>& check) {
    const fs::path pages = test::sharedTestData() / "pages";
    test::LoopbackServer server;
    EXPECT_TRUE(server.http().set_mount_point("/site/pages", pages.string()));
    server.start();
    int count = 0;
    // The iterator's order is unspecified, so check must not depend on which page comes first.
    for (const auto& entry : fs::directory_iterator(pages)) {
        // Other files may lie beside the pages; they are neither checked nor counted.
        if (entry.path().extension() == ".html") {
            // The file name goes into the address as it stands, without percent-encoding.
            check(entry.path(), server.url("/site/pages/" + entry.path().filename().string()));
            ++count;
        }
    }
    return count;
}

// The CLI's list for each real page must be what the separate Python reading of the scanning rules gives
// for the same address, in the same order.
TEST(ScanCli, RealPagesListExactlyWhatTheRulesGive) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const int compared = forEachRealPage([](const fs::path& file, const std::string& address) {
        const auto scanned = cli({"scan", address});
        // The model gets the page's file as well as its address, so it needs no request to the
        // server.
        const auto model =
            runProcess({"/usr/bin/python3", std::string(CORVELLE_SOURCE_DIR) + "/tests/tools/scan_model.py",
                        file, address});
        // A failed ASSERT leaves only this lambda. The page is still counted and the loop goes on
        // to the next one.
        ASSERT_EQ(model.exitCode, 0) << model.err;
        EXPECT_EQ(scanned.exitCode, 0) << file.filename() << ": " << scanned.err;
        EXPECT_EQ(scanned.out, model.out) << file.filename();
    });
    // Guards against passing on an empty or incomplete folder, where the loop would compare too
    // little. Adding or removing a page means changing this number, here and in the deep test.
    EXPECT_EQ(compared, 62);
}

// The URL column of a page's extra finds, written for http://example.com/site/pages/ and moved to server.
std::string extraFindsAt(const fs::path& expected, const std::string& server) {
    std::string out;
    for (const std::string& line : lines(readFile(expected))) {
        // Blank lines and lines starting with # in the expected files are notes, not finds.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // A line without a tab is taken whole, because find then returns npos.
        std::string url = line.substr(0, line.find('\t'));
        const std::string_view site = "http://example.com/";
        if (url.starts_with(site)) {
            // The prefix is 19 characters long, and cutting at 18 keeps its final slash, since
            // server comes without one. A find at /site/pages/a.swf thus becomes server +
            // "/site/pages/a.swf". Addresses on other hosts stay as written.
            url = server + url.substr(site.size() - 1);
        }
        out += url + "\n";
    }
    return out;
}

// With --deep the scanner's list comes first, unchanged, then the extra finds written down for each page.
TEST(ScanCli, DeepScanOfTheRealPagesAddsTheExtraFindsAfterTheList) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const int compared = forEachRealPage([](const fs::path& file, const std::string& address) {
        // The plain list is taken afresh for each page, so this test checks only what --deep adds
        // and where; whether the plain list is right is for the test above.
        const auto plain = cli({"scan", address});
        const auto deep = cli({"scan", "--deep", address});
        EXPECT_EQ(deep.exitCode, 0) << file.filename() << ": " << deep.err;
        // Scheme, host and port without a trailing slash, as extraFindsAt expects.
        const std::string site = address.substr(0, address.find("/site/pages/"));
        // The page's whole file name is kept, so index.html would have its finds in
        // index.html.txt.
        const fs::path expected =
            test::projectTestData() / "pages-deep" / (file.filename().string() + ".txt");
        // Comparing the joined text also fixes the order: an extra find mixed into the plain list
        // would fail.
        EXPECT_EQ(deep.out, plain.out + extraFindsAt(expected, site)) << file.filename();
    });
    EXPECT_EQ(compared, 62);
}

TEST(ScanCli, DeepOptionMayStandAfterTheAddress) {
    test::LoopbackServer server;
    server.http().Get("/games/index.html", [](const httplib::Request&, httplib::Response& response) {
        // One movie in a tag and two that appear only in script, the first relative to the page
        // and the second from the site's root.
        response.set_content(
            "<embed src=\"b.swf\" width=\"1\"><script>new SWFObject(\"flash/intro.swf\", \"i\", 1, 1, 8);"
            "var p = {flashplayer: \"/jw/player.swf\"};</script>",
            "text/html");
    });
    server.start();
    const std::string address = server.url("/games/index.html");
    // flash/intro.swf resolves against the page's folder to /games/flash/intro.swf, while
    // /jw/player.swf stays at the root.
    const std::string expected = server.url("/games/b.swf") + "\n" + server.url("/games/flash/intro.swf") +
                                 "\n" + server.url("/jw/player.swf") + "\n";
    for (const auto& arguments : {std::vector<std::string>{"scan", "--deep", address},
                                  std::vector<std::string>{"scan", address, "--deep"}}) {
        const auto result = cli(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);
    }
    // Without the option the script's movies are left out, so the two extra lines above do come
    // from --deep.
    EXPECT_EQ(cli({"scan", address}).out, server.url("/games/b.swf") + "\n");
}

TEST(ScanCli, AddressWithoutSchemeIsNormalisedAsGoDoes) {
    test::LoopbackServer server;
    server.http().Get("/games/index.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<embed src=\"../media/clip.swf\" width=\"1\">", "text/html");
    });
    server.start();
    // Only host, port and path are given. The expected line begins with the server's full address,
    // so the scheme must have been filled in before the movie was resolved: from /games/,
    // ../media/clip.swf becomes /media/clip.swf.
    const auto result = cli({"scan", "127.0.0.1:" + std::to_string(server.port()) + "/games/index.html"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server.url("/media/clip.swf") + "\n");
}

TEST(ScanCli, ErrorPagesAreScannedLikeAnyOther) {
    test::LoopbackServer server;
    server.http().Get("/gone.html", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<p>Not here. Try <embed src=\"/lost.swf\" width=\"1\"></p>", "text/html");
    });
    server.start();
    const auto result = cli({"scan", server.url("/gone.html")});
    // The 404 is told on standard error only. The status stays 0 because a page was received and
    // scanned.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server.url("/lost.swf") + "\n");
    EXPECT_EQ(result.err, "corvelle-cli: " + server.url("/gone.html") +
                              ": HTTP 404 Not Found (the error page was scanned)\n");
}

// A URL holding what would break the list (the tag spans lines, or holds a tab or a backslash) is written
// escaped on its line, or as it is with --null.
TEST(ScanCli, UrlsThatWouldBreakTheListAreEscaped) {
    test::LoopbackServer server;
    server.http().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        // The compiler turns these escapes into a real newline, a real tab and one backslash
        // inside the attribute values.
        response.set_content(
            "<embed src=\"two\nlines.swf\"><embed src=\"tab\there.swf\"><a href=\"back\\slash.swf\">",
            "text/html");
    });
    server.start();
    const std::string base = server.url("/");
    // Hides the function lines() for the rest of this test.
    const auto lines = cli({"scan", server.url("/page.html")});
    EXPECT_EQ(lines.exitCode, 0) << lines.err;
    // The list is ordered by address, not by place in the page, so the last tag comes first. In
    // the output a backslash is doubled, and a tab or newline becomes a backslash and a letter,
    // which keeps one movie to a line and lets a reader undo it.
    EXPECT_EQ(lines.out,
              base + "back\\\\slash.swf\n" + base + "tab\\there.swf\n" + base + "two\\nlines.swf\n");
    for (const char* option : {"-z", "--null"}) {
        const auto raw = cli({"scan", option, server.url("/page.html")});
        EXPECT_EQ(raw.exitCode, 0) << raw.err;
        // The zero byte is added as a char because a "\0" literal would add nothing. It ends each
        // address, the last one too, so the newline and tab can stand unescaped.
        EXPECT_EQ(raw.out, base + "back\\slash.swf" + '\0' + base + "tab\there.swf" + '\0' + base +
                               "two\nlines.swf" + '\0')
            << option;
    }
}

// A page of 2 MB that decodes to 2 GiB: every scan reads it as far as the cap, lists the movie at its start,
// says the page was longer on standard error and ends with status 3. (FetchPage's test holds the memory
// this takes to a bound; a child's peak memory here would include the test's own, which it inherits when
// it is started.)
TEST(ScanCli, CompressionBombIsScannedAsFarAsTheCapEveryTime) {
    const std::string prefix = "<embed src=\"bomb.swf\" width=\"1\">";
    // The shift is done in 64 bits: 2 << 30 is 2,147,483,648, one more than a 32-bit int can hold.
    const std::string bomb = test::compressionBomb(prefix, uint64_t{2} << 30, test::Coding::Gzip);
    // The handler refers to bomb, which must therefore be declared before the server so that it is
    // destroyed after it.
    test::RawServer server([&bomb](test::RawConnection& connection) {
        connection.send(test::httpResponse(200, bomb, "Content-Encoding: gzip\r\n"));
    });
    // A repeated run must give the same list, message and status, so a result that depends on
    // timing has several chances to show itself.
    for (int round = 0; round < 6; ++round) {
        const auto result = cli({"scan", server.url("/bomb.html")});
        // Status 3 marks a list that is right but may be incomplete, unlike 2, where no page could
        // be had.
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_EQ(result.out, server.url("/bomb.swf") + "\n");
        EXPECT_EQ(result.err, "corvelle-cli: " + server.url("/bomb.html") +
                                  ": the page is longer than 64 MiB; only its first 64 MiB were scanned\n");
    }
}

// A page longer than the cap: the movies of its first 64 MiB are listed (and, with --deep, the extra ones
// found there) or saved, the rest are not, and the status says so, unless a movie could not be saved.
TEST(ScanCli, PageLongerThanTheCapIsScannedThatFarWithStatus3) {
    // One movie in a tag and one in script, both within the cap, so the plain and the deep scan
    // each have something to list.
    const std::string head =
        "<embed src=\"early.swf\" width=\"1\">"
        "<script>swfobject.embedSWF(\"script.swf\", \"box\", 1, 1, \"9\");</script>";
    // 1 MiB of spaces, so the number of chunks sent is also the number of MiB.
    const std::string filler(1 << 20, ' ');
    // Frames bytes as one HTTP chunk: the length in hexadecimal, a line break, the bytes and
    // another line break. The 1 MiB filler is thus headed by "100000".
    const auto chunk = [](const std::string& bytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    test::RawServer server([&](test::RawConnection& connection) {
        if (connection.target() != "/huge.html") {
            // Movie requests made by save arrive here too. Only missing.swf is refused, so a
            // program that read past the cap would show it by a failed save.
            connection.send(connection.target() == "/missing.swf" ? test::httpResponse(404, "gone")
                                                                  : test::httpResponse(200, "FWS movie"));
            return;
        }
        // Chunked coding gives no total length, so the program cannot know in advance that the
        // page is too long and has to notice while reading.
        connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(head));
        // 65 chunks of 1 MiB go one past the 64 MiB cap, so the tags sent afterwards lie outside
        // what is scanned.
        for (int mebibytes = 0; mebibytes < 65; ++mebibytes) {
            // A failed send means that the program has stopped reading, which is expected once it
            // has reached the cap.
            if (!connection.send(chunk(filler))) {
                return;
            }
        }
        // The chunk of length 0 ends the body properly, so a client that did read on would see a
        // complete page.
        connection.send(chunk("<embed src=\"late.swf\" width=\"1\"><embed src=\"missing.swf\" x=1>") +
                        "0\r\n\r\n");
    });
    const std::string address = server.url("/huge.html");
    const std::string told =
        "corvelle-cli: " + address + ": the page is longer than 64 MiB; only its first 64 MiB were scanned\n";
    const auto scan = cli({"scan", address});
    EXPECT_EQ(scan.exitCode, 3);
    EXPECT_EQ(scan.out, server.url("/early.swf") + "\n");
    EXPECT_EQ(scan.err, told);
    const auto deep = cli({"scan", "--deep", address});
    EXPECT_EQ(deep.exitCode, 3);
    // The deep scan stops at the same cap: it adds script.swf from the start of the page, but not
    // late.swf.
    EXPECT_EQ(deep.out, server.url("/early.swf") + "\n" + server.url("/script.swf") + "\n");
    test::TempDir folder;
    const auto save = cli({"save", address, folder.path().string()});
    // early.swf is saved and missing.swf is never reached, so the shortened page alone decides the
    // status. A failed movie would have given 1.
    EXPECT_EQ(save.exitCode, 3) << save.err;
    EXPECT_EQ(readFile(folder / "early.swf"), "FWS movie");
}

TEST(ScanCli, NamesAreReadInThePagesCharacterSet) {
    const std::string game = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // ゲーム in UTF-8
    // The same name in Shift_JIS. Some second bytes fall in the ASCII range (0x51, 0x5B), so the
    // bytes cannot be taken one at a time as ASCII.
    const std::string gameShiftJis = "\x83\x51\x81\x5B\x83\x80";
    struct Case {
        const char* path;
        std::string contentType;
        std::string body;
        std::string name;  // in UTF-8
    };
    // The character set comes from the header, from the meta tag alone, from a header naming
    // another set, and from both at once. In the last case the two disagree, and the expected name
    // results only if the header wins.
    const std::vector<Case> cases = {
        {"/header.html", "text/html; charset=Shift_JIS", "<embed src=\"" + gameShiftJis + ".swf\">", game},
        {"/meta.html", "text/html", "<meta charset=\"Shift_JIS\"><embed src=\"" + gameShiftJis + ".swf\">",
         game},
        {"/euc-jp.html", "text/html; charset=EUC-JP", "<embed src=\"\xA5\xB2\xA1\xBC\xA5\xE0.swf\">", game},
        {"/header-first.html", "text/html; charset=GBK",
         "<meta charset=\"Shift_JIS\"><embed src=\"\xD3\xCE\xCF\xB7.swf\">", "\xE6\xB8\xB8\xE6\x88\x8F"},
    };
    test::LoopbackServer server;
    for (const Case& c : cases) {
        // Holds a reference to the element, so cases must outlive the server and must not grow
        // once handlers are registered.
        server.http().Get(c.path, [&c](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.body, c.contentType);
        });
    }
    server.start();
    for (const Case& c : cases) {
        const auto result = cli({"scan", server.url(c.path)});
        EXPECT_EQ(result.exitCode, 0) << c.path << ": " << result.err;
        // The name is written as UTF-8 whatever the page's own character set was, and without
        // percent-encoding.
        EXPECT_EQ(result.out, server.url("/" + c.name + ".swf") + "\n") << c.path;
    }
}

// A page longer than the old page buffer is scanned whole; one holding a zero byte only up to it.
TEST(ScanCli, WholePageIsScannedUpToAZeroByte) {
    const std::string early = "<embed src=\"early.swf\" width=\"1\">";
    const std::string late = "<embed src=\"late.swf\" width=\"1\">";
    struct Case {
        const char* path;
        std::string body;
        std::vector<std::string> listed;
    };
    // 2,100,000 spaces push the second tag past 2 MiB (2,097,152 bytes). In the other page the
    // zero byte is built with an explicit length of 1, since the bare literal would make an empty
    // string and leave both tags visible.
    const std::vector<Case> cases = {
        {"/long.html", early + std::string(2100000, ' ') + late, {"/early.swf", "/late.swf"}},
        {"/zero.html", early + std::string("\0", 1) + late, {"/early.swf"}},
    };
    test::LoopbackServer server;
    for (const auto& c : cases) {
        const std::string body = c.body;
        server.http().Get(c.path, [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/html");
        });
    }
    server.start();
    for (const auto& c : cases) {
        const auto result = cli({"scan", server.url(c.path)});
        EXPECT_EQ(result.exitCode, 0) << c.path << ": " << result.err;
        std::string expected;
        for (const std::string& path : c.listed) {
            expected += server.url(path) + "\n";
        }
        EXPECT_EQ(result.out, expected) << c.path;
        // Stopping at a zero byte is not reported and does not change the status, unlike stopping
        // at the size cap.
        EXPECT_EQ(result.err, "") << c.path;
    }
}

TEST(ScanCli, PagesThatCannotBeFetchedSayWhyOnOneLine) {
    struct Case {
        std::string address;
        std::string reason;
    };
    // Promises 5000 bytes, sends one tag and resets the connection. The tag did arrive, yet the
    // empty output expected below means that a broken page is not scanned in part.
    test::RawServer dropping([](test::RawConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<embed src=\"a.swf\" width=\"1\">");
        connection.reset();
    });
    // The .invalid ending is reserved and never resolves. For the dropped connection only the host
    // is looked for, so the wording of that error is left open.
    const std::vector<Case> cases = {
        {"http://nosuch.invalid/index.html", "cannot find the host nosuch.invalid"},
        {"127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/", "connection refused"},
        {dropping.url("/page.html"), "127.0.0.1"},
    };
    for (const auto& c : cases) {
        const auto result = cli({"scan", c.address});
        EXPECT_EQ(result.exitCode, 2) << c.address;
        EXPECT_EQ(result.out, "") << c.address;
        const auto errorLines = lines(result.err);
        // Has to be an ASSERT, because the next line reads the first entry.
        ASSERT_EQ(errorLines.size(), 1u) << result.err;
        EXPECT_NE(errorLines[0].find(c.reason), std::string::npos) << errorLines[0];
    }
}

// Serves movies whose contents differ in length (11, 5 and 7 bytes), so a report line shows which
// of them was saved even when two share a name.
class SaveCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes a handler that holds its own copy of the bytes, as it is called long after this
        // function has returned.
        auto movie = [](std::string bytes) {
            return [bytes](const httplib::Request&, httplib::Response& response) {
                response.set_content(bytes, "application/x-shockwave-flash");
            };
        };
        server.http().Get("/a.swf", movie("top-level a"));
        // Shares its file name with /a.swf, so both are saved as a.swf and the later one replaces
        // the earlier.
        server.http().Get("/sub/a.swf", movie("sub a"));
        server.http().Get("/b.swf", movie("b movie"));
        server.http().Get("/missing.swf", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            // The answer has a body, so a save that ignored the status would leave "not found" in
            // missing.swf.
            response.set_content("not found", "text/plain");
        });
        // Holds the two clashing names, a good movie, a missing one and a file: reference that
        // must not be read from the disk.
        server.http().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<embed src=\"/a.swf\" width=\"1\"><embed src=\"/sub/a.swf\" width=\"1\">"
                "<embed src=\"/b.swf\" width=\"1\"><embed src=\"/missing.swf\" width=\"1\">"
                "<embed src=\"file:///etc/hostname.swf\" width=\"1\">",
                "text/html");
        });
        // The page on which nothing fails, for the tests that expect status 0 or want the folder
        // to be the only problem.
        server.http().Get("/good.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<embed src=\"/a.swf\" width=\"1\"><embed src=\"/b.swf\" width=\"1\">",
                                 "text/html");
        });
        server.start();
    }

    test::LoopbackServer server;
    test::TempDir folder;
};

TEST_F(SaveCli, SavesEveryMovieAndReportsEachOne) {
    const auto result = cli({"save", server.url("/good.html"), folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Reports go to standard error; save prints nothing on standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(folder / "a.swf"), "top-level a");
    EXPECT_EQ(readFile(folder / "b.swf"), "b movie");
    // Movies are saved from the end of the address order, so b.swf comes before a.swf.
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{"b.swf: 7 bytes, saved", "a.swf: 11 bytes, saved"}));
}

TEST_F(SaveCli, FailedMoviesAreReportedAndTheRestSaved) {
    // A file already under the missing movie's name shows whether the 404 answer is written over
    // it.
    writeFile(folder / "missing.swf", "kept");
    const auto result = cli({"save", server.url("/page.html"), folder.path().string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;

    // Rows from the top: the set's last entry first. Of the two a.swf rows the lower one, the
    // top-level movie, is written last and stays.
    EXPECT_EQ(readFile(folder / "a.swf"), "top-level a");
    EXPECT_EQ(readFile(folder / "b.swf"), "b movie");
    EXPECT_EQ(readFile(folder / "missing.swf"), "kept") << "a 404 answer replaced a file";
    EXPECT_FALSE(fs::exists(folder / "hostname.swf")) << "a file: reference was fetched";
    // a.swf, b.swf and the kept missing.swf. A leftover temporary file would make a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);

    const auto report = lines(result.err);
    // One line for each reference, including the two that failed. It is an ASSERT because the
    // entries are indexed below.
    ASSERT_EQ(report.size(), 5u) << result.err;
    // In address order backwards: /sub/a.swf (5 bytes), /missing.swf, /b.swf, /a.swf (11 bytes).
    // The file: address sorts before the http ones and so comes last.
    EXPECT_EQ(report[0], "a.swf: 5 bytes, saved");
    // rfind with position 0 can match only at the start, so this tests the beginning of the line
    // and leaves the rest open.
    EXPECT_EQ(report[1].rfind("missing.swf: not saved: HTTP 404", 0), 0u) << report[1];
    EXPECT_EQ(report[2], "b.swf: 7 bytes, saved");
    EXPECT_EQ(report[3], "a.swf: 11 bytes, saved");
    EXPECT_EQ(report[4].rfind("hostname.swf: not saved: ", 0), 0u) << report[4];
}

TEST_F(SaveCli, DeepSaveStoresTheExtraFindsAfterTheList) {
    // The plain list holds only /a.swf; the other two movies are named in script, one in a call
    // and one in a bare string.
    server.http().Get("/deep.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<embed src=\"/a.swf\" width=\"1\"><script>swfobject.embedSWF(\"/b.swf\", \"x\", 1, 1, \"9\");"
            "var s = \"/sub/a.swf\";</script>",
            "text/html");
    });
    const auto plain = cli({"save", server.url("/deep.html"), folder.path().string()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(lines(plain.err), (std::vector<std::string>{"a.swf: 11 bytes, saved"}));
    // Takes away the first run's result, so an a.swf found later must come from the deep save.
    fs::remove(folder / "a.swf");

    const auto deep = cli({"save", "--deep", server.url("/deep.html"), folder.path().string()});
    EXPECT_EQ(deep.exitCode, 0) << deep.err;
    // The extra /sub/a.swf comes after the list's /a.swf and is the a.swf that stays.
    EXPECT_EQ(lines(deep.err), (std::vector<std::string>{"a.swf: 11 bytes, saved", "b.swf: 7 bytes, saved",
                                                         "a.swf: 5 bytes, saved"}));
    EXPECT_EQ(readFile(folder / "a.swf"), "sub a");
    EXPECT_EQ(readFile(folder / "b.swf"), "b movie");
}

TEST_F(SaveCli, DroppedMovieLeavesTheExistingFileAndNoTemporary) {
    test::RawServer dropping([](test::RawConnection& connection) {
        if (connection.target() == "/page.html") {
            // The body is exactly 32 bytes with its newline, so the page itself arrives whole and
            // only the movie is cut off.
            connection.send(
                "HTTP/1.1 200 OK\r\nContent-Length: 32\r\n\r\n<embed src=\"big.swf\" width=\"1\">\n");
            return;
        }
        // 30,000 of 100,000 promised bytes arrive before the reset, so the failure comes with data
        // already received.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(30000, 'x'));
        connection.reset();
    });
    writeFile(folder / "big.swf", "the old movie");
    const auto result = cli({"save", dropping.url("/page.html"), folder.path().string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(readFile(folder / "big.swf"), "the old movie");
    // The one entry is the old movie; the part that was received leaves no file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_NE(result.err.find("big.swf: not saved after"), std::string::npos) << result.err;
}

// A folder to save into that is not there, or is a file, cannot take the movies (73, as sysexits' "cannot
// create"); a page that cannot be fetched is another matter (2).
TEST_F(SaveCli, UnusableFolderOrPageStopsBeforeAnyDownload) {
    // Serves as a target that exists but is no folder, while "nowhere" is never created.
    writeFile(folder / "file", "a file");
    for (const auto& [name, problem] :
         {std::pair{"nowhere", "no such folder"}, std::pair{"file", "is not a folder"}}) {
        const std::string target = (folder / name).string();
        const auto result = cli({"save", server.url("/good.html"), target});
        EXPECT_EQ(result.exitCode, 73);
        EXPECT_EQ(result.err, "corvelle-cli: " + target + ": " + problem + "\n");
    }
    // Neither a movie nor the missing folder was created, so save does not make its target itself.
    EXPECT_EQ(test::namesIn(folder.path()), std::set<std::string>{"file"});
    // Cleared so that the emptiness check at the end sees only what the next run might leave.
    fs::remove(folder / "file");

    auto refused =
        cli({"save", "127.0.0.1:" + std::to_string(test::unusedLoopbackPort()), folder.path().string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(SaveCliNames, AMovieNameAsLongAsAFolderEntryMayBeIsSaved) {
    // 251 characters and the four of ".swf" make 255, the longest entry that common Linux file
    // systems take. A temporary file named by adding to this name would be too long to create.
    const std::string name = std::string(251, 'n') + ".swf";
    test::LoopbackServer server;
    server.http().Get("/page.html", [&name](const httplib::Request&, httplib::Response& response) {
        response.set_content("<embed src=\"" + name + "\" width=\"1\">", "text/html");
    });
    server.http().Get("/" + name, [](const httplib::Request&, httplib::Response& response) {
        response.set_content("long movie", "application/x-shockwave-flash");
    });
    server.start();
    test::TempDir folder;
    const auto result = cli({"save", server.url("/page.html"), folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(folder / name), "long movie");
    // The exact set shows that the name was not shortened and that no temporary file is left.
    EXPECT_EQ(test::namesIn(folder.path()), std::set<std::string>{name});
}

// Ctrl-C, a termination request and the terminal going away during a download: the transfer ends, its
// temporary file goes, the movie already there stays, and the exit status is 128 + the signal's number.
TEST(SaveCliInterrupted, RemovesTheTemporaryFileAndExitsWith128PlusTheSignal) {
    test::RawServer server([](test::RawConnection& connection) {
        if (connection.target() == "/page.html") {
            connection.send(test::httpResponse(200, "<embed src=\"slow.swf\" width=\"1\">"));
            return;
        }
        // Sends 64 KiB of a promised 100,000,000 bytes, enough for the download to begin but never
        // to end by itself.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + std::string(65536, 'x'));
        // Holds the connection open without sending more, so the transfer is still under way when
        // the signal comes. The loop ends once idle returns false.
        while (connection.idle(std::chrono::milliseconds(50))) {
        }
    });
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Each signal gets its own folder, so one round's leftovers cannot be taken for the next
        // one's temporary file.
        test::TempDir folder;
        writeFile(folder / "slow.swf", "the old movie");
        // Started without waiting for its end, because the signal has to be sent while the
        // download is running.
        test::RunningProcess process(
            {programPath("corvelle-cli"), "save", server.url("/page.html"), folder.path().string()},
            {"no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
        // Once the temporary file exists the download has begun. A signal sent earlier would test
        // only the program's start and leave nothing to remove.
        ASSERT_TRUE(test::waitForTemporaryFile(folder.path(), 0)) << "the download never started";
        process.signal(signal);
        // The time limit turns a program that ignores the signal into a failure, as the server
        // would never finish the movie.
        const auto result = process.wait(std::chrono::seconds(20));
        // 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
        EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
        EXPECT_EQ(test::namesIn(folder.path()), std::set<std::string>{"slow.swf"});
        EXPECT_EQ(readFile(folder / "slow.swf"), "the old movie");
    }
}

TEST(CliUsage, WrongCommandLinesAreUsageErrors) {
    // Besides missing, surplus and unknown words, "--nul" shows that a shortened option is not
    // accepted, and "save -z" that an option of scan is refused by another command.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"scan"},
                                                      {"scan", "a", "b"},
                                                      {"save", "a"},
                                                      {"frobnicate"},
                                                      {"scan", "-x", "a"},
                                                      {"scan", "--nul", "a"},
                                                      {"save", "-z", "a", "b"}}) {
        const auto result = cli(arguments);
        EXPECT_EQ(result.exitCode, 64) << result.err;
        // A usage error also has to point to the help.
        EXPECT_NE(result.err.find("corvelle-cli --help"), std::string::npos) << result.err;
    }
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The brackets are part of the text looked for: cache may stand without a folder, whereas
    // scan, save and copy need their arguments.
    for (const char* command : {"scan ADDRESS", "save ADDRESS FOLDER", "cache [FOLDER]", "--urls",
                                "--verbose", "copy SOURCE DEST"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}

TEST(CliUsage, SaysItsVersion) {
    const auto version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version comes from the same header the library offers, so a new version needs no change
    // here.
    EXPECT_EQ(version.out, std::string("corvelle-cli ") + CORVELLE_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_NE(cli({"--help"}).out.find("--version"), std::string::npos);
    // --version stands alone in place of a command; after scan it is an unknown option.
    EXPECT_EQ(cli({"scan", "--version", "a"}).exitCode, 64);
}

TEST(CliUsage, OnlyScanAndSaveTakeTheDeepOption) {
    // The first two commands do take --deep but lack an argument, so the option must not be
    // counted as the address or folder. "--deeper" shows that the whole word has to match, and
    // cache and copy refuse the option.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"scan", "--deep"},
                                                      {"save", "--deep", "a"},
                                                      {"scan", "--deeper", "a"},
                                                      {"cache", "--deep"},
                                                      {"copy", "--deep", "a", "b"}}) {
        const auto result = cli(arguments);
        EXPECT_EQ(result.exitCode, 64) << arguments[0] << " " << arguments[1];
        // The help is not printed here, so a script reading the output gets nothing from a wrong
        // command.
        EXPECT_EQ(result.out, "");
    }
    const auto help = cli({"--help"});
    EXPECT_NE(help.out.find("--deep"), std::string::npos) << help.out;
    const auto scanHelp = cli({"scan", "--help"});
    EXPECT_NE(scanHelp.out.find("Usage: corvelle-cli scan [OPTIONS] ADDRESS"), std::string::npos)
        << scanHelp.out;
    // The four leading spaces match the option's own entry in the list, not a mention of it within
    // a sentence.
    EXPECT_NE(scanHelp.out.find("    --deep"), std::string::npos) << scanHelp.out;
}

}  // namespace
}  // namespace corvelle
