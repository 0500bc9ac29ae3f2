/*
 * Drives InternetSession, FetchPage and DownloadFile against servers on loopback and checks what
 * each one reports, stores and sends. The failure and cancellation tests run from tables: each row
 * names a server behaviour and the expected result, and a parameterised test applies the same
 * checks to every row. Failures are tried first through the session, which throws an
 * InternetError, and then through the transfers, which must return the same text as their reason.
 * The remaining tests script the server's bytes to look at redirects, address encoding, request
 * headers, and reading under slow or stalled conditions. Where a server handler and a test share a
 * variable, a mutex guards it.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flash/Transfer.h"
#include "platform/Internet.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"
#include "tests/transfer/TransferHelpers.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = InternetError::Kind;
using test::httpResponse;
using test::namesIn;
using test::RawConnection;
using test::RawServer;
using test::TempDir;
using test::wide;

const std::string LANDING_PAGE = "<html><embed src=\"landing.swf\"></html>";

// Every kind of server the cases below need, on loopback.
struct Servers {
    // Must stay ahead of https: members are built in declaration order, and the HTTPS server
    // writes its certificate and key into this folder while it is constructed. Destruction runs
    // the other way, so the server stops before the folder goes.
    TempDir dir;
    test::LoopbackServer http;
    // Takes a request and then idles for 60 s, far longer than the 5 s a case may take, so a
    // client gets away only through its own time limit.
    RawServer silent{[](RawConnection& connection) { connection.idle(60s); }};
    test::SelfSignedHttpsServer https{dir.path()};
    test::FullBacklogPort backlog;

    // Registers every route before starting the server, so no request can meet a half-filled route
    // table.
    Servers() {
        // Answers with whatever status the path names, so one route covers all the redirect codes:
        // /code/307 gives status 307 with Location /landing.
        http.http().Get(R"(/code/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_header("Location", "/landing");
        });
        // Counts down one redirect at a time: /hop/2 leads to /hop/1, then /hop/0, which serves
        // the page. The number in the path is therefore exactly the number of redirects a client
        // has to follow.
        http.http().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            if (left == 0) {
                response.set_content(LANDING_PAGE, "text/html");
            } else {
                response.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        http.http().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        http.http().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        http.http().Get("/to-ftp", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1/movie.swf");
        });
        // The relative Location resolves against the folder of the request path: /relative/ and
        // ../landing give /landing.
        http.http().Get("/relative/start", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("../landing");
        });
        http.http().Get("/landing", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(LANDING_PAGE, "text/html");
        });
        http.start();
    }

    std::string backlogUrl() const {
        return "http://127.0.0.1:" + std::to_string(backlog.port()) + "/page.html";
    }
};

// One row of the failure table: an address, the error kind it must raise and a fragment of its
// message. The limits apply to the session and to both transfers alike.
struct OpenFailureCase {
    std::string name;
    // A function rather than a string, because the table is built when the tests are registered,
    // while the ports are known only once the test body has started its servers.
    std::function<std::u16string(const Servers&)> url;
    Kind kind;
    std::string says;  // part of the message the user reads
    InternetLimits limits = {};
};

// Time limits for the rows that have to run into one. They are short enough to fit the 5 s bound
// and differ from each other, so the message shows which limit expired: 500 ms for connecting, 1 s
// for silence.
InternetLimits shortened() {
    InternetLimits limits;
    limits.connectTimeout = 500ms;
    limits.stallTimeout = 1s;
    return limits;
}

std::vector<OpenFailureCase> openFailureCases() {
    // Chosen once, while the table is built, so that the address and the expected message name the
    // same port. The lambda captures the text by value since it is called long after this function
    // has returned.
    const int refusedPort = test::unusedLoopbackPort();
    const std::string refusedAt = "127.0.0.1:" + std::to_string(refusedPort);
    // Twenty redirects are allowed, so /hop/21 is the shortest chain that fails, while /loop never
    // ends by itself. The NUL row appends its character as a counted string, because a NUL inside
    // a literal would cut the text short there. Rows without limits of their own use the defaults.
    return {
        {"RefusedPort", [=](const Servers&) { return wide("http://" + refusedAt + "/page.html"); },
         Kind::ConnectionRefused, "cannot connect to " + refusedAt + ": connection refused"},
        {"HostNotFound", [](const Servers&) { return u"http://nosuch.invalid/page.html"; },
         Kind::HostNotFound, "cannot find the host nosuch.invalid"},
        {"RedirectLoop", [](const Servers& s) { return wide(s.http.url("/loop")); }, Kind::TooManyRedirects,
         "too many redirects (more than 20)"},
        {"TwentyOneRedirects", [](const Servers& s) { return wide(s.http.url("/hop/21")); },
         Kind::TooManyRedirects, "too many redirects"},
        {"RedirectToFile", [](const Servers& s) { return wide(s.http.url("/to-file")); }, Kind::RefusedScheme,
         "refused a redirect to file:///etc/passwd"},
        {"RedirectToFtp", [](const Servers& s) { return wide(s.http.url("/to-ftp")); }, Kind::RefusedScheme,
         "refused a redirect to ftp://127.0.0.1/movie.swf"},
        {"SelfSignedCertificate", [](const Servers& s) { return wide(s.https.url("/page.html")); },
         Kind::Certificate, "is not trusted"},
        {"LineFeedInAddress", [](const Servers& s) { return wide(s.silent.url("/a\nb.html")); },
         Kind::BadAddress, "control character (U+000A)"},
        {"NulInAddress",
         [](const Servers& s) { return wide(s.silent.url("/a")) + std::u16string(1, u'\0') + u"b.html"; },
         Kind::BadAddress, "control character (U+0000)"},
        {"NoHost", [](const Servers&) { return u"http://"; }, Kind::BadAddress, "not a valid web address"},
        {"ConnectNeverCompletes", [](const Servers& s) { return wide(s.backlogUrl()); }, Kind::TimedOut,
         "no answer within 500 ms", shortened()},
        {"ServerNeverAnswers", [](const Servers& s) { return wide(s.silent.url("/page.html")); },
         Kind::TimedOut, "sent nothing for 1 s", shortened()},
    };
}

class OpenFailures : public ::testing::TestWithParam<OpenFailureCase> {};

// An address that cannot be opened raises a clear error from the session, and makes both transfers
// return false with that error as the reason, having stored or created nothing.
TEST_P(OpenFailures, SayWhyAndLeaveNothingBehind) {
    const OpenFailureCase& row = GetParam();
    // Fresh servers for each row, so the request counters checked at the end start from zero.
    Servers servers;
    const std::u16string url = row.url(servers);

    // Kept from the session's error and compared below with the reason of both transfers, which
    // must match it in full and not just contain the row's fragment.
    std::string message;
    test::Stopwatch watch;
    try {
        InternetSession session(row.limits);
        session.OpenURL(url);
        ADD_FAILURE() << "the address was opened";
    } catch (const InternetError& error) {
        message = error.what();
        EXPECT_EQ(error.kind(), row.kind) << message;
        EXPECT_NE(message.find(row.says), std::string::npos) << message;
    }
    // Times the session's attempt alone; the two transfers that follow are not measured.
    EXPECT_LT(watch.seconds(), 5.0) << "gave up only after " << watch.seconds() << " s";

    TransferOptions options;
    options.limits = row.limits;
    CFindFlash finder;
    test::PageBytes received;
    const TransferResult fetch = FetchPage(finder, url, received, options);
    EXPECT_EQ(fetch.outcome, Outcome::Failed);
    EXPECT_EQ(fetch.value.problem, TransferProblem::Internet);
    EXPECT_EQ(fetch.value.internetError, row.kind);
    EXPECT_EQ(fetch.reason, message);
    // No pieces means that receive() was not called even once, not merely that the text is empty.
    EXPECT_EQ(received.pieces, 0);

    // A separate folder, since the one in Servers already holds the certificate and key and could
    // never be listed as empty.
    TempDir target;
    const TransferResult download = DownloadFile(url, target / "movie.swf", options);
    EXPECT_EQ(download.outcome, Outcome::Failed);
    EXPECT_EQ(download.reason, message);
    EXPECT_TRUE(namesIn(target.path()).empty());

    // Checked for every row, but it matters for the certificate row: the handshake must fail in
    // all three attempts before a handler runs.
    EXPECT_EQ(servers.https.requestsServed(), 0) << "a page was served over an untrusted connection";
    // Limited to malformed addresses because the ServerNeverAnswers row does send its requests to
    // the silent server.
    if (row.kind == Kind::BadAddress) {
        EXPECT_EQ(servers.silent.requestsReceived(), 0) << "a malformed address was sent";
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, OpenFailures, ::testing::ValuesIn(openFailureCases()),
                         [](const auto& test) { return test.param.name; });

TEST(Redirects, AreFollowedToThePageTheyLeadTo) {
    Servers servers;
    // /hop/20 is the longest chain that is still followed, the counterpart of the /hop/21 row
    // above.
    const char* paths[] = {"/code/301", "/code/302", "/code/303",      "/code/307",
                           "/code/308", "/hop/20",   "/relative/start"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        CFindFlash finder;
        test::PageBytes received;
        const TransferResult fetch = FetchPage(finder, wide(servers.http.url(path)), received);
        ASSERT_TRUE(fetch.ok()) << fetch.reason;
        // The status reported is that of the page at the end of the chain, not the 30x of a step
        // on the way.
        EXPECT_EQ(fetch.value.httpStatus, 200);
        EXPECT_EQ(received.text, LANDING_PAGE);
    }
}

// Other kinds of address open no file: nothing is read, stored or written.
TEST(NotWebAddresses, GiveNoFileAndNothingIsRead) {
    TempDir dir;
    // The file really exists, so an attempt to open it would succeed and show up as received
    // pieces instead of passing as a missing file.
    test::writeFile(dir / "local.html", "<embed src=\"local-secret.swf\">");
    const std::u16string local = wide("file://" + (dir / "local.html").string());
    const std::u16string cases[] = {
        local,
        u"FILE" + local.substr(4),
        u"javascript:document.write('<embed src=a.swf>')",
        u"data:text/html,<embed src=a.swf>",
        u"ftp://127.0.0.1/movie.swf",
        u"about:blank",
        u"example.com/page.html",
        u"",
    };
    for (const std::u16string& url : cases) {
        SCOPED_TRACE(std::string(url.begin(), url.end()));
        InternetSession session;
        EXPECT_EQ(session.OpenURL(url), nullptr);

        CFindFlash finder;
        test::PageBytes received;
        const TransferResult fetch = FetchPage(finder, url, received);
        EXPECT_FALSE(fetch.ok());
        EXPECT_EQ(fetch.value.problem, TransferProblem::NotWeb);
        EXPECT_EQ(received.pieces, 0);

        const TransferResult download = DownloadFile(url, dir / "saved.swf");
        EXPECT_FALSE(download.ok());
        EXPECT_EQ(download.value.problem, TransferProblem::NotWeb);
        // The listing must be exactly the file written above, so even an empty saved.swf would
        // fail.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"local.html"});
    }
}

// What the server sees of an address: what may not stand raw in a URL is percent-encoded, escapes that
// are already there are kept, and the fragment stays with the client.
TEST(Addresses, AreSentPercentEncoded) {
    std::mutex mutex;
    std::string received;
    // Stores the target before it answers, and the inner block releases the lock before sending.
    // Once OpenURL has returned with the response, the value for that request is therefore in
    // place.
    RawServer server([&](RawConnection& connection) {
        {
            std::lock_guard lock(mutex);
            received = connection.target();
        }
        connection.send(httpResponse(200, "ok"));
    });
    const std::string base = server.url("");
    // Non-ASCII characters go out as the escaped bytes of their UTF-8 form: U+00E9 is C3 A9, hence
    // %C3%A9. An existing %2F must become neither a slash nor %252F, and the fragment is dropped
    // together with its space.
    const struct {
        std::u16string path;
        std::string sent;
    } cases[] = {
        {u"/plain/movie.swf?id=7&x=y", "/plain/movie.swf?id=7&x=y"},
        {u"/with space.swf", "/with%20space.swf"},
        {u"/caf\u00e9.swf", "/caf%C3%A9.swf"},
        {u"/\u30e0\u30fc\u30d3\u30fc.swf", "/%E3%83%A0%E3%83%BC%E3%83%93%E3%83%BC.swf"},
        {u"/q?name=a b&quote=\"y\"", "/q?name=a%20b&quote=%22y%22"},
        {u"/already%20escaped%2Fslash.swf", "/already%20escaped%2Fslash.swf"},
        {u"/a<b>c{d}e|f^g`h\\i.swf", "/a%3Cb%3Ec%7Bd%7De%7Cf%5Eg%60h%5Ci.swf"},
        {u"/page.html#part two", "/page.html"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sent);
        InternetSession session;
        const std::unique_ptr<RemoteFile> file = session.OpenURL(wide(base) + row.path);
        ASSERT_NE(file, nullptr);
        // Taken only after the response has come, so this reads the current row's target and not
        // the previous one's.
        std::lock_guard lock(mutex);
        EXPECT_EQ(received, row.sent);
    }
}

TEST(Requests, NameTheProgramAndAcceptCompressedBodies) {
    std::mutex mutex;
    std::string head;
    RawServer server([&](RawConnection& connection) {
        {
            std::lock_guard lock(mutex);
            head = connection.request();
        }
        connection.send(httpResponse(200, "ok"));
    });
    InternetSession session;
    EXPECT_EQ(session.agent(), "transfer_tests");
    // The file is discarded at the end of the statement; only the request head that the server
    // recorded matters here.
    ASSERT_NE(session.OpenURL(wide(server.url("/page.html"))), nullptr);
    std::lock_guard lock(mutex);
    // Matching the line breaks on both sides pins the whole header line, so extra text after the
    // name would fail.
    EXPECT_NE(head.find("\r\nUser-Agent: transfer_tests\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("gzip"), std::string::npos) << head;
    EXPECT_NE(head.find("deflate"), std::string::npos) << head;
}

TEST(RemoteFile, TellsTheStatusAndLengthOfTheResponse) {
    RawServer server([](RawConnection& connection) {
        if (connection.target() == "/missing") {
            connection.send(httpResponse(404, "<html>missing</html>"));
        } else if (connection.target() == "/chunked") {
            connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            test::chunkedBody({"abc"}));
        } else {
            connection.send(httpResponse(200, "hello"));
        }
    });
    // The lengths come from Content-Length: 5 for hello, 20 for the missing page. A chunked
    // response declares none, so its length is empty rather than 0. A 404 is no error here either:
    // the file opens and its body can be read.
    const struct {
        const char* path;
        long status;
        std::string text;
        std::optional<uint64_t> length;
        std::string body;
    } cases[] = {
        {"/page", 200, "OK", 5, "hello"},
        {"/missing", 404, "Not Found", 20, "<html>missing</html>"},
        {"/chunked", 200, "OK", std::nullopt, "abc"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        InternetSession session;
        const std::unique_ptr<RemoteFile> file = session.OpenURL(wide(server.url(row.path)));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->statusCode(), row.status);
        EXPECT_EQ(file->statusText(), row.text);
        EXPECT_EQ(file->contentLength(), row.length);
        // 64 bytes exceed every body in the table, and a single Read must deliver the whole of it;
        // the string is then cut to the count returned.
        std::string body(64, '\0');
        body.resize(file->Read(body.data(), body.size()));
        EXPECT_EQ(body, row.body);
        char more;
        // Zero marks the end of the body, and Read keeps giving zero after Close instead of
        // throwing.
        EXPECT_EQ(file->Read(&more, 1), 0u);
        file->Close();
        EXPECT_EQ(file->Read(&more, 1), 0u);
    }
}

// A reader that stops taking bytes for longer than the stall time-out is no stalled server: the transfer
// waits, paused, with only a bounded part of the body in memory, and goes on when reading resumes.
TEST(RemoteFile, SlowReaderIsNotTakenForAStalledServer) {
    const std::string large = test::patternBytes(3 * 1024 * 1024, 11);
    RawServer server([&large](RawConnection& connection) { connection.send(httpResponse(200, large)); });
    InternetLimits limits;
    limits.stallTimeout = 1s;
    InternetSession session(limits);
    const std::unique_ptr<RemoteFile> file = session.OpenURL(wide(server.url("/movie.swf")));
    ASSERT_NE(file, nullptr);
    // One byte more than expected, so a surplus byte would be noticed. It also keeps the last Read
    // from asking for zero bytes, so the 0 that ends the loop really means the end of the body.
    std::string body(large.size() + 1, '\0');
    size_t got = file->Read(body.data(), 4096);
    // Two and a half times the stall limit without a single Read, which would end the transfer if
    // the reader's pause counted as the server's silence.
    std::this_thread::sleep_for(2500ms);
    while (size_t count = file->Read(body.data() + got, body.size() - got)) {
        got += count;
    }
    body.resize(got);
    EXPECT_TRUE(test::sameBytes(body, large));
}

// Bytes that arrived before a server stalls are all read before the stall is reported, also those the
// transfer held back while the reader was slow, plain or compressed.
TEST(RemoteFile, EverythingThatArrivedIsReadBeforeAStallIsReported) {
    const std::string sent = test::patternBytes(2 * 1024 * 1024, 12);
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const std::string body = gzip ? test::compressed(sent, test::Coding::Gzip) : sent;
        // Promises 1000 bytes more than it sends and then falls silent, so the client has to go on
        // waiting and runs into the stall limit.
        RawServer server([&](RawConnection& connection) {
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 1000) +
                            (gzip ? "\r\nContent-Encoding: gzip" : "") + "\r\n\r\n" + body);
            connection.idle(60s);
        });
        InternetLimits limits;
        limits.stallTimeout = 1s;
        InternetSession session(limits);
        const std::unique_ptr<RemoteFile> file = session.OpenURL(wide(server.url("/movie.swf")));
        ASSERT_NE(file, nullptr);
        std::string received(sent.size(), '\0');
        size_t got = file->Read(received.data(), 4096);
        // Long enough for everything to arrive and the transfer to pause with a piece held back.
        std::this_thread::sleep_for(500ms);
        try {
            while (size_t count =
                       file->Read(received.data() + got, std::min<size_t>(4096, sent.size() - got))) {
                got += count;
                // Stops at the last byte that was sent, because one more Read would wait for the
                // missing 1000 bytes and report the stall. An error before that point means
                // arrived bytes were lost.
                if (got == sent.size()) {
                    break;
                }
            }
        } catch (const InternetError& error) {
            ADD_FAILURE() << "after " << got << " bytes: " << error.what();
        }
        EXPECT_EQ(got, sent.size());
        server.stop();
    }
}

// One row of the cancellation table: what the server is doing when the flag is set, which transfer
// runs, and how the cancellation must come back to the caller.
struct CancelCase {
    std::string name;
    // What the server does; a null handler stands for a port whose connections never complete.
    void (*serve)(RawConnection&);
    // True runs DownloadFile, false FetchPage.
    bool download;
    bool raisedWhileReading;  // else the transfer returns false, as for an address it could not open
};

// Sends 1 KiB about every 10 ms, so the promised 100,000,000 bytes would take over a quarter of an
// hour and a cancellation after 300 ms falls in the middle of the body. The loop ends as soon as
// either call returns false.
void sendSlowly(RawConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
    const std::string piece(1024, 'x');
    while (connection.send(piece) && connection.idle(10ms)) {
    }
}

// The first two rows are cancelled before any response header has come, so the transfer returns an
// outcome. In the last two the header and some of the body are already there, so the error is
// raised from reading.
const CancelCase CANCEL_CASES[] = {
    {"WhileConnecting", nullptr, false, false},
    {"WhileWaitingForTheAnswer", [](RawConnection& connection) { connection.idle(60s); }, false, false},
    {"WhileThePageStalls",
     [](RawConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<html>");
         connection.idle(60s);
     },
     false, true},
    {"WhileAMovieArrives", sendSlowly, true, true},
};

class Cancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(Cancel, EndsTheTransferWithinASecond) {
    const CancelCase& row = GetParam();
    // Both are optional so that only the one the row needs is started.
    std::optional<RawServer> server;
    std::optional<test::FullBacklogPort> backlog;
    std::string url;
    if (row.serve != nullptr) {
        url = server.emplace(row.serve).url("/movie.swf");
    } else {
        url = "http://127.0.0.1:" + std::to_string(backlog.emplace().port()) + "/movie.swf";
    }
    TempDir dir;
    // Declared before the transfer starts and alive until the test ends, since the options hold
    // only a pointer to it.
    std::atomic<bool> cancel{false};
    TransferOptions options;
    options.cancel = &cancel;

    std::chrono::steady_clock::time_point cancelledAt;
    // Waits 300 ms so the transfer can reach the state the row is named after, and notes the time
    // before setting the flag, so the measured span includes the whole reaction.
    std::thread canceller([&] {
        std::this_thread::sleep_for(300ms);
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    std::optional<TransferResult> result;
    std::optional<Kind> raised;
    try {
        CFindFlash finder;
        test::PageBytes received;
        result = row.download ? DownloadFile(wide(url), dir / "movie.swf", options)
                              : FetchPage(finder, wide(url), received, options);
    } catch (const InternetError& error) {
        raised = error.kind();
    }
    // Taken before the join, so waiting for the thread does not count as part of the transfer.
    const auto endedAt = std::chrono::steady_clock::now();
    // The join must come before cancelledAt is read: the variable is not atomic, and only the end
    // of the thread makes its write visible here.
    canceller.join();

    EXPECT_LT(endedAt - cancelledAt, 1s);
    if (row.raisedWhileReading) {
        EXPECT_EQ(raised, Kind::Cancelled);
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, Outcome::Cancelled);
        EXPECT_EQ(result->value.internetError, Kind::Cancelled);
    }
    // Holds for the half-arrived movie too: neither movie.swf nor a partial file may remain.
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Transfer, Cancel, ::testing::ValuesIn(CANCEL_CASES),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace corvelle
