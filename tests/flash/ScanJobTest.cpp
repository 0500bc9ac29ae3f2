/*
 * Runs ScanJobThread against servers on the local machine and checks what it reports to a page
 * object. The job takes its address from the page, and between turning Go off and on again it
 * changes the rows and reports how the scan ended. RecordingPage keeps the rows and the order of
 * those calls, so a test can compare both. FoundFlashSet is shared by all the tests here and a
 * later scan replaces its content, so each test reads it right after the scan it checks. Most
 * scans run on the test's own thread; the cancel test starts another.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flash/FoundFlashSet.h"
#include "flash/ScanJob.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawServer.h"

namespace corvelle {
namespace {

using namespace std::chrono_literals;

// Turns each byte into one UTF-16 unit without decoding, which is right for ASCII text such as the
// servers' addresses and for nothing beyond it.
std::u16string wide(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// A page that keeps its rows in memory and remembers what the job asked of it, in order.
class RecordingPage final : public ScanJobPage {
public:
    explicit RecordingPage(std::string address) : m_address(wide(address)) {}

    std::u16string scanAddress() const override {
        ++addressReads;
        return m_address;
    }
    void enableGo(bool enable) override { calls.push_back(enable ? "enable Go" : "disable Go"); }
    void deleteAllRows() override {
        calls.push_back("delete rows");
        rows.clear();
    }
    // The newest row goes to the front and becomes row 0, its second column empty until setRowText
    // fills it. Movies inserted in set order therefore end up bottom to top.
    void insertTopRow(std::u16string_view status) override { rows.push_front({std::u16string(status), {}}); }
    // Column 0 is the status, and any other column lands in the second text. A row outside the
    // list makes at() throw std::out_of_range; a negative one does too, since the cast turns it
    // into a huge index.
    void setRowText(int row, int column, std::u16string_view text) override {
        auto& target = rows.at(static_cast<size_t>(row));
        (column == 0 ? target.first : target.second) = text;
    }
    void listExtraFinds(const std::vector<DeepFind>& finds) override {
        calls.push_back("extra finds");
        extraFinds = finds;
    }
    void scanEnded(const TransferResult& ended) override {
        calls.push_back("scan ended");
        result = ended;
    }

    std::vector<std::pair<std::u16string, std::u16string>> rowTexts() const {
        return {rows.begin(), rows.end()};
    }

    // Mutable because scanAddress() is const and still has to count its reads.
    mutable int addressReads = 0;
    // Inserted rows, row texts and address reads leave no entry here, so the expected call lists
    // stay the same however many movies a page holds.
    std::vector<std::string> calls;
    std::deque<std::pair<std::u16string, std::u16string>> rows;
    TransferResult result;
    std::vector<DeepFind> extraFinds;

private:
    std::u16string m_address;
};

class ScanJob : public ::testing::Test {
protected:
    void SetUp() override {
        // The tags name three different movies, with a.swf given twice, once by a param and once
        // by an embed. intro.swf appears in the script alone, so a scan of the tags misses it and
        // a deep scan finds it.
        server.http().Get("/games/index.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<html><embed src=\"b.swf\" width=\"1\"><object><param name=\"movie\" value=\"a.swf\">"
                "<embed src='a.swf' loop='1'><embed src=\"/Z.swf\" width=\"1\"></object>"
                "<script>swfobject.embedSWF(\"intro.swf\", \"box\", 1, 1, \"9\");</script></html>",
                "text/html");
        });
        server.http().Get("/plain.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><p>No movies here.</p></html>", "text/html");
        });
        // Started after both handlers are in place, so no request can arrive before its page
        // exists.
        server.start();
    }

    test::LoopbackServer server;
};

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

TEST_F(ScanJob, ListsTheFoundSetBottomUpWithGoDisabledMeanwhile) {
    RecordingPage page(server.url("/games/index.html"));
    EXPECT_EQ(ScanJobThread(page), 0u);

    EXPECT_TRUE(page.result.ok()) << page.result.reason;
    EXPECT_EQ(page.addressReads, 1);
    // Two references to a.swf give one entry; capital Z sorts first in the set, so it is the bottom row.
    EXPECT_EQ(FoundFlashSet.snapshot(),
              (std::vector<std::u16string>{wide(server.url("/Z.swf")), wide(server.url("/games/a.swf")),
                                           wide(server.url("/games/b.swf"))}));
    // The job inserts in the set's order, each row on top of the last: Z.swf first, then a.swf,
    // then b.swf, which ends up as row 0. A row shows the file name while the set keeps the full
    // address.
    EXPECT_EQ(page.rowTexts(), (Rows{{u"New", u"b.swf"}, {u"New", u"a.swf"}, {u"New", u"Z.swf"}}));
    EXPECT_EQ(page.calls, (std::vector<std::string>{"disable Go", "delete rows", "scan ended", "enable Go"}));
}

TEST_F(ScanJob, DeepScanAddsTheExtraFindsAndLeavesTheListAsItIs) {
    RecordingPage plain(server.url("/games/index.html"));
    ScanJobThread(plain);
    // The default depth reads tags alone, so nothing is handed over as an extra find.
    EXPECT_TRUE(plain.extraFinds.empty());

    RecordingPage page(server.url("/games/index.html"));
    ScanJobThread(page, {}, ScanDepth::Deep);
    EXPECT_TRUE(page.result.ok());
    EXPECT_EQ(page.rowTexts(), plain.rowTexts());
    // The three movies already in the list are not repeated among the extra finds; intro.swf is
    // left.
    ASSERT_EQ(page.extraFinds.size(), 1u);
    EXPECT_EQ(page.extraFinds[0].url, wide(server.url("/games/intro.swf")));
    EXPECT_EQ(page.extraFinds[0].where, u"swfobject.embedSWF call");
    // The extra finds come after the list and before the end.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"disable Go", "delete rows", "extra finds", "scan ended",
                                                    "enable Go"}));
}

TEST_F(ScanJob, PageWithoutMoviesEmptiesTheList) {
    RecordingPage page(server.url("/games/index.html"));
    ScanJobThread(page);
    ASSERT_EQ(page.rows.size(), 3u);

    RecordingPage plain(server.url("/plain.html"));
    // The rows of the first scan are copied in so that there is something to delete. A fetch that
    // succeeds clears the old list even when the new one is empty.
    plain.rows = page.rows;
    ScanJobThread(plain);
    EXPECT_TRUE(plain.rows.empty());
    EXPECT_TRUE(FoundFlashSet.empty());
    EXPECT_EQ(plain.calls.back(), "enable Go");
}

TEST_F(ScanJob, FailedFetchKeepsTheOldRowsAndEmptiesTheSet) {
    RecordingPage page(server.url("/games/index.html"));
    // This scan fills both the rows and the shared set, so the empty set at the end must come from
    // the failing scan.
    ScanJobThread(page);
    const Rows before = page.rowTexts();

    const std::string refused = "http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/x.html";
    RecordingPage failing(refused);
    failing.rows = page.rows;
    ScanJobThread(failing);

    EXPECT_EQ(failing.result.outcome, Outcome::Failed);
    EXPECT_NE(failing.result.reason.find("connection refused"), std::string::npos) << failing.result.reason;
    EXPECT_EQ(failing.rowTexts(), before);
    EXPECT_TRUE(FoundFlashSet.empty());
    // No "delete rows" here: the old rows are removed after a successful fetch, which is how they
    // survive a failed one.
    EXPECT_EQ(failing.calls, (std::vector<std::string>{"disable Go", "scan ended", "enable Go"}));
}

TEST(ScanJobErrors, ConnectionDroppedMidPageEndsTheJobQuietly) {
    test::RawServer dropping([](test::RawConnection& connection) {
        // The header promises 100000 bytes, but the connection is reset after one embed tag. The
        // job must treat this as a failure and not list a.swf from the part that came.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<embed src=\"a.swf\" width=\"1\">");
        connection.reset();
    });
    RecordingPage page(dropping.url("/page.html"));
    page.rows.push_back({u"New", u"old.swf"});
    ScanJobThread(page);

    EXPECT_EQ(page.result.outcome, Outcome::Failed);
    EXPECT_FALSE(page.result.reason.empty());
    EXPECT_EQ(page.rowTexts(), (Rows{{u"New", u"old.swf"}}));
    EXPECT_EQ(page.calls, (std::vector<std::string>{"disable Go", "scan ended", "enable Go"}));
}

TEST(ScanJobErrors, CancelEndsAStalledScanWithinASecond) {
    test::RawServer stalled([](test::RawConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<html>");
        // The server stays silent far longer than the test allows, so the job can end within the
        // second only through the cancel flag.
        connection.idle(30s);
    });
    RecordingPage page(stalled.url("/page.html"));
    std::atomic<bool> cancel{false};
    TransferOptions options;
    // The job reads the flag through this pointer while it runs, so cancel must outlive the
    // thread; join() below makes sure of that.
    options.cancel = &cancel;

    const auto start = std::chrono::steady_clock::now();
    std::thread job([&] { ScanJobThread(page, options); });
    std::this_thread::sleep_for(300ms);
    const auto cancelled = std::chrono::steady_clock::now();
    cancel = true;
    job.join();
    stalled.stop();

    // The clock is read after join() and stop(), so the limit of one second covers ending the job
    // and shutting the server down.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
    EXPECT_GT(cancelled - start, 250ms);
    EXPECT_EQ(page.result.outcome, Outcome::Cancelled);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"disable Go", "scan ended", "enable Go"}));
}

TEST(ScanJobErrors, PageThatFailsMidListEndsTheJobWithGoEnabled) {
    test::LoopbackServer server;
    server.http().Get("/p.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<embed src=\"a.swf\" width=\"1\"><embed src=\"b.swf\" width=\"1\">",
                             "text/html");
    });
    server.start();

    // Throws from the first insertTopRow, as if memory ran out while the rows were being listed.
    // listExtraFinds is left to the base class, since this scan reads tags alone.
    class FailingPage final : public ScanJobPage {
    public:
        explicit FailingPage(std::u16string address) : m_address(std::move(address)) {}
        std::u16string scanAddress() const override { return m_address; }
        void enableGo(bool enable) override { goEnabled = enable; }
        void deleteAllRows() override {}
        void insertTopRow(std::u16string_view) override { throw std::bad_alloc(); }
        void setRowText(int, int, std::u16string_view) override {}
        void scanEnded(const TransferResult& ended) override { result = ended; }
        bool goEnabled = true;
        TransferResult result;

    private:
        std::u16string m_address;
    } page(wide(server.url("/p.html")));

    // The exception must not leave ScanJobThread: it still returns 0, reports Failed through
    // scanEnded and turns Go back on.
    EXPECT_EQ(ScanJobThread(page), 0u);
    EXPECT_EQ(page.result.outcome, Outcome::Failed);
    EXPECT_TRUE(page.goEnabled);
    // The set holds the scan's result: the error came while listing it.
    EXPECT_EQ(FoundFlashSet.size(), 2u);
}

// Pages far longer than a piece of the page buffer are read whole: a movie at the end of 3 MiB is listed,
// one that a script at the end starts is found by the deep reading, and a <meta> charset at the start
// names the movies throughout.
TEST(ScanJobWholePages, FindsTheMoviesAtTheEndOfALongPage) {
    const std::string filler(3 << 20, ' ');
    // The bytes 83 51 are U+30B2 in Shift_JIS. They stand more than 3 MiB after the declaration,
    // so the right name in the rows shows that the character set still holds that far in.
    const std::string page = "<meta charset=\"Shift_JIS\"><embed src=\"first.swf\" width=\"1\">" + filler +
                             "<embed src=\"\x83\x51.swf\" width=\"1\">" + filler +
                             "<script>swfobject.embedSWF(\"late.swf\", \"box\", 1, 1, \"9\");</script>";
    test::LoopbackServer server;
    // The handler keeps a reference to the page, which is declared before the server and so is
    // destroyed after it.
    server.http().Get("/long.html", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    server.start();
    RecordingPage job(server.url("/long.html"));
    ScanJobThread(job, {}, ScanDepth::Deep);
    ASSERT_TRUE(job.result.ok()) << job.result.reason;
    EXPECT_FALSE(job.result.value.cut);
    EXPECT_EQ(job.result.value.bytes, page.size());
    // "f" sorts before U+30B2, so first.swf is inserted first and ends up at the bottom.
    EXPECT_EQ(job.rowTexts(), (Rows{{u"New", u"\u30B2.swf"}, {u"New", u"first.swf"}}));
    ASSERT_EQ(job.extraFinds.size(), 1u);
    EXPECT_EQ(job.extraFinds[0].url, wide(server.url("/late.swf")));
}

// A page longer than the cap is scanned as far as the cap: the rows found there are listed, the deep
// reading reads the same part, and the page is told that its page was cut.
TEST(ScanJobWholePages, PageLongerThanTheCapIsScannedThatFar) {
    const std::string head = "<embed src=\"early.swf\" width=\"1\">" + std::string(4 << 20, ' ') +
                             "<script>swfobject.embedSWF(\"middle.swf\", \"box\", 1, 1, \"9\");</script>";
    const std::string page = head + "<embed src=\"late.swf\" width=\"1\">";
    test::LoopbackServer server;
    server.http().Get("/huge.html", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    server.start();
    TransferOptions options;
    // The cap falls exactly behind the closing script tag, so middle.swf is the last movie inside
    // it and the tag for late.swf begins at the first byte beyond.
    options.pageCap = head.size();
    for (const ScanDepth depth : {ScanDepth::Tags, ScanDepth::Deep}) {
        RecordingPage job(server.url("/huge.html"));
        ScanJobThread(job, options, depth);
        // A cut page counts as a success; the cut flag and a byte count equal to the cap tell it
        // from a page read whole.
        ASSERT_TRUE(job.result.ok()) << job.result.reason;
        EXPECT_TRUE(job.result.value.cut);
        EXPECT_EQ(job.result.value.bytes, head.size());
        EXPECT_EQ(job.rowTexts(), (Rows{{u"New", u"early.swf"}}));
        EXPECT_EQ(job.calls.back(), "enable Go");
        if (depth == ScanDepth::Deep) {
            ASSERT_EQ(job.extraFinds.size(), 1u);
            EXPECT_EQ(job.extraFinds[0].url, wide(server.url("/middle.swf")));
        }
    }
}

}  // namespace
}  // namespace corvelle
