#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "flash/PageReading.h"
#include "platform/Charset.h"

namespace corvelle {
namespace {

using namespace std::string_literals;
using Urls = std::vector<std::u16string>;

constexpr std::u16string_view PAGE = u"http://example.com/games/index.html";

// Hands the page to reading in pieces of the given size; returns what the last piece was answered.
bool feed(PageReading& reading, std::string_view page, size_t piece) {
    bool wanted = true;
    for (size_t at = 0; at < page.size(); at += piece) {
        wanted = reading.receive(page.substr(at, piece));
    }
    return wanted;
}

Urls published(PageReading& reading) {
    FlashUrlSet set;
    reading.publish(set);
    return set.snapshot();
}

// The page's own declaration names its character set even when its first bytes come a few at a time, and
// the response's charset, when it names one, comes first.
TEST(PageReading, TakesTheCharsetFromTheResponseOrThePagesFirstBytes) {
    const std::string page = "<meta charset=\"Shift_JIS\"><embed src=\"\x83\x51\x81\x5B\x83\x80.swf\">" +
                             std::string(CHARSET_SCAN_LIMIT, ' ') + "<embed src=\"\x83\x51.swf\">";
    for (const size_t piece : {size_t{3}, size_t{1000}, page.size()}) {
        SCOPED_TRACE(piece);
        PageReading reading(PAGE, false);
        reading.opened(TransferReport{});
        feed(reading, page, piece);
        EXPECT_EQ(published(reading), (Urls{u"http://example.com/games/\u30B2.swf",
                                            u"http://example.com/games/\u30B2\u30FC\u30E0.swf"}));
        EXPECT_EQ(reading.charset(), "Shift_JIS");
    }
    TransferReport response;
    response.charset = "GBK";
    PageReading reading(PAGE, false);
    reading.opened(response);
    feed(reading, "<meta charset=\"Shift_JIS\"><embed src=\"\xD3\xCE\xCF\xB7.swf\">", 5);
    EXPECT_EQ(published(reading), Urls{u"http://example.com/games/\u6E38\u620F.swf"});
    EXPECT_EQ(reading.charset(), "GBK");
}

// The text is kept for the deep reading only when asked for, and only up to the page's zero byte, after
// which nothing more is wanted.
TEST(PageReading, KeepsTheTextUpToTheZeroByteWhenAsked) {
    const std::string page = "<embed src=\"a.swf\">"s + std::string(70000, ' ') + "\0<embed src=\"b.swf\">"s;
    for (const bool keep : {true, false}) {
        PageReading reading(PAGE, keep);
        EXPECT_FALSE(feed(reading, page, 4096));
        EXPECT_FALSE(reading.receive("<embed src=\"c.swf\">"));
        EXPECT_EQ(published(reading), Urls{u"http://example.com/games/a.swf"});
        EXPECT_EQ(reading.text(), keep ? page.substr(0, page.find('\0')) : "");
    }
}

TEST(PageReading, ShortAndEmptyPages) {
    PageReading shortPage(PAGE, true);
    EXPECT_TRUE(shortPage.receive("<embed src=\"a.swf\">"));
    EXPECT_EQ(published(shortPage), Urls{u"http://example.com/games/a.swf"});
    EXPECT_EQ(shortPage.text(), "<embed src=\"a.swf\">");
    PageReading empty(PAGE, true);
    EXPECT_EQ(published(empty), Urls{});
    EXPECT_EQ(empty.text(), "");
}

}  // namespace
}  // namespace corvelle
