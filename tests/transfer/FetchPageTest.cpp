/*
 * Checks what FetchPage hands to the reader of a page and, for complete bodies, that DownloadFile
 * saves the same bytes. A scripted server sends each response, the body passes through the
 * finder's buffer piece by piece, and a PageBytes receiver records what came. An error found on
 * opening the page comes back as a result that is not ok, while one found during reading is thrown
 * as an InternetError, with the part already received kept. Further tests cover the size cap, a
 * receiver that stops early, the charset, and the memory used for compressed bodies.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flash/Transfer.h"
#include "tests/support/CaseNames.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"
#include "tests/transfer/TransferHelpers.h"

namespace corvelle {
namespace {

using test::PrintTo;

using namespace std::chrono_literals;
using test::chunk;
using test::Coding;
using test::compressed;
using test::httpResponse;
using test::namesIn;
using test::patternBytes;
using test::RawConnection;
using test::RawServer;
using test::sameBytes;
using test::wide;

// Ends after a header line and not after the head, so that a case can add headers of its own.
// Whoever uses it must send the blank line that closes the head.
const std::string CHUNKED_HEAD = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";

std::string someHtml(size_t size) {
    std::string html;
    // Adds whole rows until the size is reached and then cuts the last one, so the text has
    // exactly size bytes and may end inside a tag.
    for (int i = 0; html.size() < size; ++i) {
        html += "<p class=\"row\">row " + std::to_string(i) + " <embed src=\"movies/m" + std::to_string(i) +
                ".swf\"></p>\n";
    }
    html.resize(size);
    return html;
}

// One response, sent in pieces with a short pause between them, and the decoded body it carries.
struct BodyCase {
    std::string name;
    std::vector<std::string> pieces;
    std::string body;
    long status;
    // Compared for statuses from 400 up; the other rows leave it empty.
    std::string refusal = {};  // why a download of it is refused
};

std::vector<BodyCase> bodyCases() {
    // Chunks of unequal length, 9,202 bytes together. The expected body is their plain
    // concatenation, so a chunk's length line or line break that slipped into the page would show.
    const std::string a = patternBytes(4096, 1), b = patternBytes(1000, 2), c = patternBytes(4096, 3),
                      d = patternBytes(10, 4);
    // The length is passed because the constructor would otherwise stop at the zero byte: 13
    // characters, the zero and 23 more make 37.
    const std::string zeroInside("<p>before</p>\0<embed src=\"after.swf\">", 37);
    const std::string html = someHtml(200 * 1024);
    // One case splits this after 7 bytes, inside gzip's header of ten bytes, so the decoder has to
    // carry its state from one chunk to the next.
    const std::string gzipHtml = compressed(html, Coding::Gzip);
    const std::string notFound = "<html><body>Gone. Try <embed src=\"/other.swf\"></body></html>";
    // Two cases cut this to either side of a piece's limit. One byte of the buffer goes to the
    // terminating zero, so PAGE_BUFFER_SIZE - 1 bytes fill a piece exactly, and PAGE_BUFFER_SIZE
    // bytes leave one byte for a second piece.
    const std::string large = patternBytes(3 * 1024 * 1024, 5);
    const std::string largeHtml = someHtml(3 * 1024 * 1024);
    return {
        {"ChunksOf4096And1000And4096And10Bytes",
         {CHUNKED_HEAD + "\r\n", chunk(a), chunk(b), chunk(c), chunk(d), "0\r\n\r\n"},
         a + b + c + d,
         200},
        {"EmptyBody", {httpResponse(200, "")}, "", 200},
        {"ZeroByteInsideTheBody", {httpResponse(200, zeroInside)}, zeroInside, 200},
        {"Gzip", {httpResponse(200, gzipHtml, "Content-Encoding: gzip\r\n")}, html, 200},
        {"Deflate",
         {httpResponse(200, compressed(html, Coding::Deflate), "Content-Encoding: deflate\r\n")},
         html,
         200},
        {"DeflateWithoutItsHeader",
         {httpResponse(200, compressed(html, Coding::RawDeflate), "Content-Encoding: deflate\r\n")},
         html,
         200},
        {"XGzipAndIdentity",
         {httpResponse(200, gzipHtml, "Content-Encoding: identity, X-Gzip\r\n")},
         html,
         200},
        {"ChunkedGzip",
         {CHUNKED_HEAD + "Content-Encoding: gzip\r\n\r\n", chunk(gzipHtml.substr(0, 7)),
          chunk(gzipHtml.substr(7)), "0\r\n\r\n"},
         html,
         200},
        {"NoLengthEndsWhenTheServerCloses", {"HTTP/1.0 200 OK\r\n\r\n", html}, html, 200},
        {"NotFoundPage", {httpResponse(404, notFound)}, notFound, 404, "HTTP 404 Not Found"},
        {"ServerErrorPage", {httpResponse(500, notFound)}, notFound, 500, "HTTP 500 Internal Server Error"},
        {"FillsOnePieceExactly",
         {httpResponse(200, large.substr(0, PAGE_BUFFER_SIZE - 1))},
         large.substr(0, PAGE_BUFFER_SIZE - 1),
         200},
        {"OneByteMoreThanAPiece",
         {httpResponse(200, large.substr(0, PAGE_BUFFER_SIZE))},
         large.substr(0, PAGE_BUFFER_SIZE),
         200},
        {"ThreeMebibytes", {httpResponse(200, large)}, large, 200},
        {"ThreeMebibytesGzip",
         {httpResponse(200, compressed(largeHtml, Coding::Gzip), "Content-Encoding: gzip\r\n")},
         largeHtml,
         200},
    };
}

class Bodies : public ::testing::TestWithParam<BodyCase> {
protected:
    // The row is copied into the handler, which therefore has its own pieces for as long as the
    // server may call it.
    RawServer m_server{[row = GetParam()](RawConnection& connection) {
        for (const std::string& piece : row.pieces) {
            if (!connection.send(piece)) {
                return;
            }
            // Makes it likely that the client gets the pieces in separate reads, so that joining
            // them is really exercised.
            connection.idle(5ms);
        }
    }};
};

// The page gets the whole body's bytes in order, in pieces of the buffer's size, whatever the status; a
// download saves the same bytes, but only when the status is not an error.
TEST_P(Bodies, PageAndDownloadReceiveTheBodyExactly) {
    const BodyCase& row = GetParam();

    CFindFlash finder;
    test::PageBytes received;
    const TransferResult fetch = FetchPage(finder, wide(m_server.url("/page.html")), received);
    ASSERT_TRUE(fetch.ok()) << fetch.reason;
    EXPECT_EQ(fetch.value.httpStatus, row.status);
    EXPECT_EQ(received.status, row.status);
    EXPECT_EQ(fetch.value.bytes, row.body.size());
    EXPECT_FALSE(fetch.value.cut);
    EXPECT_TRUE(sameBytes(received.text, row.body));
    // Every piece but the last fills the buffer; the buffer holds the last, zero-terminated.
    EXPECT_EQ(received.pieces, static_cast<int>(row.body.size() / (PAGE_BUFFER_SIZE - 1)) + 1);
    // The length of the last piece, which can be 0: a body of PAGE_BUFFER_SIZE - 1 bytes counts as
    // 1 + 1 = 2 pieces, the second one empty. An empty body is a single empty piece, 0 + 1.
    const size_t last = row.body.size() % (PAGE_BUFFER_SIZE - 1);
    EXPECT_TRUE(sameBytes(std::string_view(finder.buffer(), last),
                          std::string_view(row.body).substr(row.body.size() - last)));
    // Guards against bytes of an earlier, longer piece being read as part of the last one; after
    // an empty last piece this is the first byte of the buffer.
    EXPECT_EQ(finder.buffer()[last], '\0');

    test::TempDir dir;
    const TransferResult download = DownloadFile(wide(m_server.url("/movie.swf")), dir / "movie.swf");
    if (row.status >= 400) {
        EXPECT_FALSE(download.ok());
        EXPECT_EQ(download.value.problem, TransferProblem::HttpStatus);
        EXPECT_EQ(download.reason, row.refusal);
        EXPECT_TRUE(namesIn(dir.path()).empty());
    } else {
        ASSERT_TRUE(download.ok()) << download.reason;
        EXPECT_EQ(download.value.bytes, row.body.size());
        EXPECT_TRUE(sameBytes(test::readFile(dir / "movie.swf"), row.body));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"movie.swf"});
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, Bodies, ::testing::ValuesIn(bodyCases()),
                         [](const auto& test) { return test.param.name; });

// A page without end is read as far as the cap, and its transfer stopped there.
TEST(FetchPage, EndlessPageIsCutAtTheCapAndItsTransferStopped) {
    // Set by the handler when a send fails, which is how the server learns that the client has
    // closed the connection. The handler and the test run at the same time, hence the atomic.
    std::atomic<bool> clientLeft{false};
    RawServer server([&clientLeft](RawConnection& connection) {
        // Sent 4,096 times at 64 KiB each, this comes to 256 MiB.
        const std::string piece = chunk(std::string(64 * 1024, 'x'));
        connection.send(CHUNKED_HEAD + "\r\n");
        // Far more than the cap; a client that reads on to the end would get all of it.
        for (int i = 0; i < 4 * 1024; ++i) {
            if (!connection.send(piece)) {
                clientLeft = true;
                return;
            }
        }
        connection.send("0\r\n\r\n");
    });
    CFindFlash finder;
    // With this receiver the test looks at the count of bytes and not at the text.
    test::PageBytes received(false);
    const TransferResult fetch = FetchPage(finder, wide(server.url("/endless.html")), received);
    ASSERT_TRUE(fetch.ok()) << fetch.reason;
    EXPECT_TRUE(fetch.value.cut);
    EXPECT_EQ(fetch.value.bytes, PAGE_SIZE_CAP);
    EXPECT_EQ(received.count, PAGE_SIZE_CAP);
    // The handler may still be on its way to the failing send when FetchPage returns, so the
    // server is stopped before clientLeft is read.
    server.stop();
    EXPECT_TRUE(clientLeft) << "the page was read on after the cap";
}

// A page exactly as long as the cap is whole; one byte more is cut. The cap counts the bytes, not the pieces.
TEST(FetchPage, CapIsExact) {
    // The page takes two pieces, one of PAGE_BUFFER_SIZE - 1 bytes and one of 11. The three caps
    // thus fall at the end of the page, inside the second piece and inside the first.
    const std::string page = patternBytes(PAGE_BUFFER_SIZE + 10, 7);
    RawServer server([&page](RawConnection& connection) { connection.send(httpResponse(200, page)); });
    for (const uint64_t cap : {uint64_t{page.size()}, uint64_t{page.size() - 1}, uint64_t{10}}) {
        SCOPED_TRACE(cap);
        TransferOptions options;
        options.pageCap = cap;
        CFindFlash finder;
        test::PageBytes received;
        const TransferResult fetch = FetchPage(finder, wide(server.url("/page.html")), received, options);
        ASSERT_TRUE(fetch.ok()) << fetch.reason;
        EXPECT_EQ(fetch.value.cut, cap < page.size());
        EXPECT_EQ(fetch.value.bytes, cap);
        EXPECT_TRUE(sameBytes(received.text, std::string_view(page).substr(0, cap)));
    }
}

// A receiver that wants no more (the page's zero byte came) stops the transfer; the page is not cut.
TEST(FetchPage, ReceiverThatWantsNoMoreStopsTheTransfer) {
    std::atomic<bool> clientLeft{false};
    RawServer server([&clientLeft](RawConnection& connection) {
        connection.send(CHUNKED_HEAD + "\r\n");
        for (int i = 0; i < 4 * 1024; ++i) {
            if (!connection.send(chunk(std::string(64 * 1024, 'y')))) {
                clientLeft = true;
                return;
            }
        }
        connection.send("0\r\n\r\n");
    });
    CFindFlash finder;
    // Wants no more after 1 piece, although the server has 256 MiB to offer.
    test::PageBytes received(true, 1);
    const TransferResult fetch = FetchPage(finder, wide(server.url("/page.html")), received);
    ASSERT_TRUE(fetch.ok()) << fetch.reason;
    EXPECT_FALSE(fetch.value.cut);
    EXPECT_EQ(received.pieces, 1);
    // One full buffer without its terminating zero, and nothing of what the server had already
    // sent beyond it.
    EXPECT_EQ(received.text, std::string(PAGE_BUFFER_SIZE - 1, 'y'));
    server.stop();
    EXPECT_TRUE(clientLeft) << "the page was read on after the receiver wanted no more";
}

// A read that fails after the page was opened passes to the caller, with what arrived kept as text.
struct ReadFailureCase {
    std::string name;
    void (*serve)(RawConnection&);
    InternetError::Kind kind;
};

// 29 bytes. The rows that announce a length of 5000 therefore leave 4,971 bytes owing, while the
// chunked row sends this as a complete chunk and omits the closing one.
const std::string PARTIAL_PAGE = "<html><embed src=\"first.swf\">";

const ReadFailureCase READ_FAILURES[] = {
    {"ShorterThanItsLength",
     [](RawConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + PARTIAL_PAGE);
     },
     InternetError::Kind::ShortBody},
    {"ChunkedBodyEndsWithoutItsLastChunk",
     [](RawConnection& connection) { connection.send(CHUNKED_HEAD + "\r\n" + chunk(PARTIAL_PAGE)); },
     InternetError::Kind::ShortBody},
    {"ResetMidBody",
     [](RawConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + PARTIAL_PAGE);
         // Gives the client time to read the partial page, which the test expects to find; a reset
         // may discard what has not been read yet.
         connection.idle(200ms);
         connection.reset();
     },
     InternetError::Kind::Other},
    {"StallsMidBody",
     [](RawConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + PARTIAL_PAGE);
         // Keeps the connection open and silent, so that the client's own timeout has to end the
         // transfer and not a close by the server.
         connection.idle(60s);
     },
     InternetError::Kind::TimedOut},
};

class ReadFailures : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailures, PassToTheCallerWithThePartReceivedKept) {
    RawServer server(GetParam().serve);
    CFindFlash finder;
    test::PageBytes received;
    TransferOptions options;
    options.limits.stallTimeout = 1s;
    // The limit of 10 s checked below lies between the stall timeout of 1 s and the 60 s for which
    // the stalling server idles, so passing it shows that the client gave up by itself.
    test::Stopwatch watch;
    try {
        FetchPage(finder, wide(server.url("/page.html")), received, options);
        // Returns from the test at once, so the checks after the try block are reached only when
        // an InternetError was caught.
        FAIL() << "no error";
    } catch (const InternetError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        // The message has to name the server's host and port, whatever the kind of failure.
        EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(server.port())),
                  std::string::npos)
            << error.what();
    }
    EXPECT_LT(watch.seconds(), 10.0);
    // Holds in each row: the bytes that came before the failure must reach the receiver before the
    // error is thrown.
    EXPECT_EQ(received.text, PARTIAL_PAGE);
}

INSTANTIATE_TEST_SUITE_P(Transfer, ReadFailures, ::testing::ValuesIn(READ_FAILURES),
                         [](const auto& test) { return test.param.name; });

// The charset the final response's Content-Type names, for reading the page; a redirect's does not count.
TEST(FetchPage, TellsTheCharsetTheResponseNames) {
    RawServer server([](RawConnection& connection) {
        // The redirect names gbk and the page it leads to names Shift_JIS, so a charset taken from
        // the wrong response shows up.
        if (connection.target() == "/moved.html") {
            connection.send(
                httpResponse(302, "", "Location: /page.html\r\nContent-Type: text/html; charset=gbk\r\n"));
        } else if (connection.target() == "/page.html") {
            // The capital letter and the quotes are part of the test: parameter names in a header
            // ignore case, and the quotes do not belong to the value.
            connection.send(httpResponse(200, "<p>", "Content-Type: text/html; Charset=\"Shift_JIS\"\r\n"));
        } else {
            connection.send(httpResponse(200, "<p>", "Content-Type: text/html\r\n"));
        }
    });
    for (const auto& [path, charset] :
         {std::pair{"/moved.html", "Shift_JIS"}, std::pair{"/plain.html", ""}}) {
        CFindFlash finder;
        test::PageBytes received;
        const TransferResult fetch = FetchPage(finder, wide(server.url(path)), received);
        ASSERT_TRUE(fetch.ok()) << fetch.reason;
        // A Content-Type without a charset gives an empty string and not some default.
        EXPECT_EQ(fetch.value.charset, charset) << path;
    }
}

// A compressed page that cannot be decoded is an error, not a page: damaged, cut short, or in a coding
// that was not asked for.
TEST(FetchPage, CompressedBodiesThatCannotBeDecodedAreErrors) {
    const std::string gzipHtml = compressed(someHtml(64 * 1024), Coding::Gzip);
    std::string damaged = gzipHtml;
    // Inverts 100 bytes well behind gzip's header, so the body still starts as valid gzip and the
    // damage is met during decoding. The compressed text must be at least 200 bytes long for these
    // indexes to be valid.
    for (size_t i = 100; i < 200; ++i) {
        damaged[i] = static_cast<char>(~damaged[i]);
    }
    struct Case {
        const char* label;
        std::string response;
        // True when the response's headers alone give the failure away, so that FetchPage returns
        // a result that is not ok; false when it shows while the body is read, and is thrown.
        bool failsToOpen;
        InternetError::Kind kind;
        // Searched for inside the message, so other text may stand around it.
        std::string reason;
    };
    const Case cases[] = {
        {"damaged", httpResponse(200, damaged, "Content-Encoding: gzip\r\n"), false,
         InternetError::Kind::Other, "cannot be decoded: "},
        {"cut short",
         httpResponse(200, gzipHtml.substr(0, gzipHtml.size() / 2), "Content-Encoding: gzip\r\n"), false,
         InternetError::Kind::ShortBody,
         "ended before the whole body arrived: the compressed body ends early"},
        {"a coding not asked for", httpResponse(200, gzipHtml, "Content-Encoding: br\r\n"), true,
         InternetError::Kind::Other, "cannot be decoded: it is in the coding \"br\", which is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RawServer server([&c](RawConnection& connection) { connection.send(c.response); });
        CFindFlash finder;
        test::PageBytes received;
        try {
            const TransferResult fetch = FetchPage(finder, wide(server.url("/page.html")), received);
            // Reached when nothing was thrown, which is right only for the coding that was not
            // asked for. The result must then carry the kind and the reason that an exception
            // would have carried.
            EXPECT_TRUE(c.failsToOpen) << "no error";
            EXPECT_FALSE(fetch.ok());
            EXPECT_EQ(fetch.value.internetError, c.kind);
            EXPECT_NE(fetch.reason.find(c.reason), std::string::npos) << fetch.reason;
        } catch (const InternetError& error) {
            // The opposite case: an exception is right only for the damaged and the shortened
            // body, where decoding had already begun.
            EXPECT_FALSE(c.failsToOpen) << error.what();
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(server.port())),
                      std::string::npos)
                << error.what();
        }
    }
}

// A page of 2 MB that decodes to 2 GiB is read as far as the cap like any long page, and decoding stops
// there: the transfer holds a few megabytes at most, every time.
TEST(FetchPage, CompressionBombIsCutAtTheCapInAFewMegabytes) {
    // 2,147,483,648 bytes. The shift is done in 64 bits because the value does not fit into a
    // 32-bit int.
    constexpr uint64_t DECODED = uint64_t{2} << 30;
    // 8 MiB is 1/256 of the decoded size, so a transfer that decoded the whole body into memory
    // could not stay below it.
    constexpr uint64_t MEMORY_BOUND = 8 << 20;
    const std::string prefix = "<embed src=\"bomb.swf\" width=\"1\">";
    for (const auto& [coding, name] :
         {std::pair{Coding::Gzip, "gzip"}, std::pair{Coding::Deflate, "deflate"}}) {
        SCOPED_TRACE(name);
        // Built before any measurement starts, so the cost of making the bomb is not charged to a
        // transfer.
        const std::string response = httpResponse(200, test::compressionBomb(prefix, DECODED, coding),
                                                  "Content-Encoding: " + std::string(name) + "\r\n");
        RawServer server([&response](RawConnection& connection) { connection.send(response); });
        for (int round = 0; round < 3; ++round) {
            CFindFlash finder;
            test::PageBytes received(false);
            test::resetPeakMemory();
            // Taken right after the reset, so what the test already holds, such as the response,
            // is part of this baseline and drops out of growth.
            const uint64_t before = test::peakMemory();
            const TransferResult fetch = FetchPage(finder, wide(server.url("/bomb.html")), received);
            const uint64_t growth = test::peakMemory() - before;
            ASSERT_TRUE(fetch.ok()) << fetch.reason;
            EXPECT_TRUE(fetch.value.cut);
            EXPECT_EQ(fetch.value.bytes, PAGE_SIZE_CAP);
            EXPECT_EQ(received.count, PAGE_SIZE_CAP);
            EXPECT_LT(growth, MEMORY_BOUND) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace corvelle
