#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/FindFlash.h"
#include "flash/HtmlScanner.h"
#include "platform/Text.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

using namespace std::string_literals;
using Urls = std::vector<std::u16string>;

constexpr std::u16string_view PAGE = u"http://example.com/games/index.html";

Urls scan(std::string_view pageText) {
    FlashUrlSet set;
    set.insert(u"http://example.com/left-over-from-the-last-scan.swf");
    ScanPage(PAGE, pageText, set);
    return set.snapshot();
}

// One tag on its own: the text cut out of it, and the value taken from it when it is examined (empty
// when it is not). Whether it is examined shows in what the scan of that tag alone finds.
struct TagCase {
    const char* name;
    std::string tag;
    std::string tagText;
    std::u16string value;
    std::u16string url;
};

class TagTexts : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagTexts, CutExamineAndExtract) {
    const TagCase& c = GetParam();
    size_t position = 0;
    EXPECT_EQ(NextTagText(c.tag, position), c.tagText);
    if (!c.value.empty()) {
        EXPECT_EQ(ExtractSwfValue(ansiToWide(c.tagText)), c.value);
    }
    EXPECT_EQ(scan(c.tag), c.url.empty() ? Urls{} : Urls{c.url});
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TagTexts,
    ::testing::Values(
        TagCase{"embed_quoted", R"(<embed src="intro.swf" width="400">)",
                R"(mbed src="intro.swf" width="400)", u"intro.swf", u"http://example.com/games/intro.swf"},
        TagCase{"param_root_relative", R"(<param name="movie" value="/flash/menu.swf">)",
                R"(aram name="movie" value="/flash/menu.swf)", u"/flash/menu.swf",
                u"http://example.com/flash/menu.swf"},
        TagCase{"single_quotes_unchanged", R"(<embed src='media/clip.swf'>)", R"(embed src='media/clip.swf')",
                u"media/clip.swf", u"http://example.com/games/media/clip.swf"},
        TagCase{"unquoted", R"(<embed src=loop.swf>)", R"(embed src=loop.swf)", u"loop.swf",
                u"http://example.com/games/loop.swf"},
        TagCase{"stripped_twelve_bytes", R"(<a href="x.swf">)", R"( href="x.swf)", u"x.swf",
                u"http://example.com/games/x.swf"},
        TagCase{"twelve_bytes", R"(<a href=x.swf>)", R"(a href=x.swf)", u"x.swf",
                u"http://example.com/games/x.swf"},
        TagCase{"eleven_bytes_too_short", R"(<a src=x.swf>)", R"(a src=x.swf)", u"", u""},
        TagCase{"query_dropped", R"(<embed src="m.swf?loop=1">)", R"(mbed src="m.swf?loop=1)", u"m.swf",
                u"http://example.com/games/m.swf"},
        TagCase{"two_values_joined", R"(<embed src="player.swf" flashvars="file=video.swf">)",
                R"(mbed src="player.swf" flashvars="file=video.swf)", u"player.swfvideo.swf",
                u"http://example.com/games/player.swfvideo.swf"},
        TagCase{"upper_case_not_examined", R"(<EMBED SRC="INTRO.SWF">)", R"(MBED SRC="INTRO.SWF)", u"", u""},
        // A quote as the second-to-last byte strips too, as in a self-closing tag.
        TagCase{"self_closing", R"(<embed src="a.swf"/>)", R"(mbed src="a.swf")", u"a.swf",
                u"http://example.com/games/a.swf"},
        // The ".swf" lies in the byte the quote rule cuts off, so the tag text holds none.
        TagCase{"swf_only_in_cut_byte", R"(<.swfabcdefghijk"x>)", R"(swfabcdefghijk")", u"", u""},
        TagCase{"lone_quote_kept", R"(<">)", R"(")", u"", u""},
        TagCase{"two_quotes_emptied", R"(<"">)", "", u"", u""}, TagCase{"empty_tag", "<>", "", u"", u""},
        TagCase{"lt_inside_tag", R"(<a <b href="x.swf">)", R"( <b href="x.swf)", u"x.swf",
                u"http://example.com/games/x.swf"},
        // The candidate is widened, not the page: valid UTF-8 is read as such, anything else as
        // Windows-1252 byte by byte (GBK bytes here).
        TagCase{"utf8_name", "<embed src=\"\xE6\xB8\xB8.swf\">", "mbed src=\"\xE6\xB8\xB8.swf", u"\u6E38.swf",
                u"http://example.com/games/\u6E38.swf"},
        TagCase{"gbk_name", "<embed src=\"\xD3\xCE.swf\">", "mbed src=\"\xD3\xCE.swf", u"\u00D3\u00CE.swf",
                u"http://example.com/games/\u00D3\u00CE.swf"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(NextTagText, WalksThePageAndEndsAtNoPosition) {
    const std::string_view page = "a<b>c<d<e>f>";
    size_t position = 0;
    std::vector<std::string_view> texts;
    do {
        texts.push_back(NextTagText(page, position));
    } while (position != std::string_view::npos);
    EXPECT_EQ(texts, (std::vector<std::string_view>{"b", "d<e", ""}));

    position = page.size() + 1;
    EXPECT_EQ(NextTagText(page, position), "");
    EXPECT_EQ(position, std::string_view::npos);
}

// The value a candidate gives where no "=", double quote or single quote stands before its ".swf": no
// stretch, so such a ".swf" adds nothing, while the delimited ones beside it still count.
struct ValueCase {
    const char* name;
    std::u16string candidate;
    std::u16string value;
};

class SwfValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SwfValues, TakesDelimitedStretches) {
    EXPECT_EQ(ExtractSwfValue(GetParam().candidate), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Candidates, SwfValues,
                         ::testing::Values(ValueCase{"comment_without_delimiter", u"!-- intro.swf --", u""},
                                           ValueCase{"bare_url", u"http://example.com/movie.swf", u""},
                                           ValueCase{"undelimited_left_of_delimited",
                                                     u"!-- old.swf --><embed src=new.swf", u"new.swf"},
                                           ValueCase{"delimiter_at_start", u"=a.swf", u"a.swf"},
                                           ValueCase{"swf_right_before_delimiter", u"x='a.swf'b.swf",
                                                     u"a.swfb.swf"},
                                           ValueCase{"only_the_extension", u"src=.swf", u".swf"},
                                           ValueCase{"no_swf", u"src=\"movie.swF\"", u""}),
                         [](const auto& testCase) { return testCase.param.name; });

struct PageCase {
    const char* name;
    std::string page;
    Urls urls;
};

class Pages : public ::testing::TestWithParam<PageCase> {};

TEST_P(Pages, FindTheMoviesTheRulesGive) {
    EXPECT_EQ(scan(GetParam().page), GetParam().urls);
}

// The page given in pieces, cut at every place (a tag, a ".swf", a zero byte split between two pieces),
// and a byte at a time: the same finds as the whole page.
TEST_P(Pages, GiveTheSameFindsInPieces) {
    const std::string& page = GetParam().page;
    for (size_t cut = 0; cut <= page.size(); ++cut) {
        PageScan scan(PAGE, {});
        scan.add(std::string_view(page).substr(0, cut));
        scan.add(std::string_view(page).substr(cut));
        FlashUrlSet set;
        scan.publish(set);
        EXPECT_EQ(set.snapshot(), GetParam().urls) << "cut at " << cut;
    }
    PageScan bytes(PAGE, {});
    for (const char c : page) {
        bytes.add(std::string_view(&c, 1));
    }
    FlashUrlSet set;
    bytes.publish(set);
    EXPECT_EQ(set.snapshot(), GetParam().urls);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Pages,
    ::testing::Values(
        PageCase{"empty", "", {}}, PageCase{"name_outside_tags", "<b>intro.swf</b><p>see intro.swf</p>", {}},
        PageCase{"script_writes_tag",
                 R"(<script>document.write('<embed src="m.swf">');</script>)",
                 {u"http://example.com/games/m.swf"}},
        PageCase{"three_tags_one_url",
                 R"(<embed src="a.swf"><param value="/games/a.swf"><a href="./a.swf">)",
                 {u"http://example.com/games/a.swf"}},
        PageCase{"set_order",
                 R"(<embed src="b.swf"><embed src="Z.swf"><embed src="a.swf">)",
                 {u"http://example.com/games/Z.swf", u"http://example.com/games/a.swf",
                  u"http://example.com/games/b.swf"}},
        PageCase{"zero_byte_ends_scan",
                 "<embed src=\"a.swf\">\0<embed src=\"b.swf\">"s,
                 {u"http://example.com/games/a.swf"}},
        PageCase{"zero_byte_inside_tag", "<embed src=\"a.s\0wf\"><embed src=\"b.swf\">"s, {}},
        PageCase{"unclosed_tag_ends_scan",
                 R"(<embed src="a.swf"> text <embed src="b.swf" width=1)",
                 {u"http://example.com/games/a.swf"}},
        PageCase{"commented_movie_name", "<!-- intro.swf --><!--intro.swf-->", {}},
        PageCase{"commented_tag", R"(<!-- <embed src="old.swf"> -->)", {u"http://example.com/games/old.swf"}},
        // Other schemes are listed as they are; transfers and the preview refuse them later.
        PageCase{"other_schemes_listed",
                 R"(<embed src="file:///etc/x.swf"><a href="javascript:play.swf"><embed src="data:,x.swf">)",
                 {u"data:,x.swf", u"file:///etc/x.swf", u"javascript:play.swf"}},
        PageCase{
            "parent_steps_above_root", R"(<embed src="../../../x.swf">)", {u"http://example.com/x.swf"}}),
    [](const auto& testCase) { return testCase.param.name; });

// A page in a legacy character set: each movie name comes out as a reader of the page sees it, in the set
// the page declares, and by the old rule (UTF-8, else Windows-1252) where that set does not fit.
struct CharsetCase {
    const char* name;
    std::string charset;
    std::string page;
    Urls urls;
};

class PagesInCharsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(PagesInCharsets, GiveTheNamesTheirReadersSee) {
    const CharsetCase& c = GetParam();
    FlashUrlSet set;
    ScanPage(PAGE, c.page, c.charset, set);
    EXPECT_EQ(set.snapshot(), c.urls);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagesInCharsets,
    ::testing::Values(
        // ゲーム (game); 表示 (show), whose first trail byte is "\" (0x5C) in Shift_JIS.
        CharsetCase{"shift_jis",
                    "Shift_JIS",
                    "<embed src=\"\x83\x51\x81\x5B\x83\x80.swf\"><embed src='\x95\x5C\x8E\xA6/~a.swf'>",
                    {u"http://example.com/games/\u30B2\u30FC\u30E0.swf",
                     u"http://example.com/games/\u8868\u793A/~a.swf"}},
        CharsetCase{"euc_jp",
                    "EUC-JP",
                    "<embed src=\"\xA5\xB2\xA1\xBC\xA5\xE0.swf\">",
                    {u"http://example.com/games/\u30B2\u30FC\u30E0.swf"}},
        // 游戏 (game), declared as GB2312 and read as GBK, as browsers do.
        CharsetCase{"gb2312",
                    "gb2312",
                    "<embed src=\"\xD3\xCE\xCF\xB7.swf\">",
                    {u"http://example.com/games/\u6E38\u620F.swf"}},
        CharsetCase{"gbk",
                    "GBK",
                    "<param name=movie value=\"/flash/\xD3\xCE\xCF\xB7.swf\">",
                    {u"http://example.com/flash/\u6E38\u620F.swf"}},
        // A page that says UTF-8 but holds GBK: that candidate is widened by the old rule.
        CharsetCase{"declared_set_does_not_fit",
                    "utf-8",
                    "<embed src=\"\xD3\xCE.swf\">",
                    {u"http://example.com/games/\u00D3\u00CE.swf"}},
        CharsetCase{"unknown_set",
                    "x-no-such-set",
                    "<embed src=\"\xE6\xB8\xB8.swf\">",
                    {u"http://example.com/games/\u6E38.swf"}},
        CharsetCase{
            "no_set", "", "<embed src=\"\xD3\xCE.swf\">", {u"http://example.com/games/\u00D3\u00CE.swf"}}),
    [](const auto& testCase) { return testCase.param.name; });

// A name in a set of two bytes a character, its tag cut between a character's two bytes.
TEST_P(PagesInCharsets, GiveTheSameNamesInPieces) {
    const CharsetCase& c = GetParam();
    for (size_t cut = 0; cut <= c.page.size(); ++cut) {
        PageScan scan(PAGE, c.charset);
        scan.add(std::string_view(c.page).substr(0, cut));
        scan.add(std::string_view(c.page).substr(cut));
        FlashUrlSet set;
        scan.publish(set);
        EXPECT_EQ(set.snapshot(), c.urls) << "cut at " << cut;
    }
}

// After the zero byte the scan wants nothing more, and what it is given anyway is not read.
TEST(PageScan, EndsAtTheZeroByte) {
    PageScan scan(PAGE, {});
    EXPECT_TRUE(scan.add(R"(<embed src="a.swf"> <embed src="b)"));
    EXPECT_FALSE(scan.add(".swf\">\0<embed src=\"c.swf\">"s));
    EXPECT_FALSE(scan.add(R"(<embed src="d.swf">)"));
    FlashUrlSet set;
    scan.publish(set);
    EXPECT_EQ(set.snapshot(), (Urls{u"http://example.com/games/a.swf", u"http://example.com/games/b.swf"}));
}

// A tag far longer than any piece, its movie at its end, is found like a short one; a repeated one once.
TEST(PageScan, FindsATagLongerThanItsPieces) {
    const std::string tag = "<embed title=\"" + std::string(300000, 'x') + "\" src=\"long.swf\">";
    const std::string page = tag + "<p>" + tag;
    PageScan scan(PAGE, {});
    for (size_t at = 0; at < page.size(); at += 4096) {
        scan.add(std::string_view(page).substr(at, 4096));
    }
    FlashUrlSet set;
    scan.publish(set);
    EXPECT_EQ(set.snapshot(), Urls{u"http://example.com/games/long.swf"});
}

TEST(ScanPage, WithoutACharsetKeepsTheOldRule) {
    EXPECT_EQ(scan("<embed src=\"\x83\x51.swf\">"), Urls{u"http://example.com/games/\u0192Q.swf"});
}

TEST(ScanPage, FillsTheSharedSet) {
    FoundFlashSet.replace({u"http://example.com/stale.swf"});
    ScanPage(PAGE, R"(<embed src="new.swf">)");
    EXPECT_EQ(FoundFlashSet.snapshot(), Urls{u"http://example.com/games/new.swf"});
    ScanPage(PAGE, "no tags at all");
    EXPECT_TRUE(FoundFlashSet.empty());
}

// The scan stops at the end of what it was given even without a terminator (a heap block of exactly the
// page's size lets the address sanitizer see any read beyond it), and a job's buffer that was filled to
// the last byte is read up to its end and not further.
TEST(ScanPage, NeverReadsPastThePage) {
    const std::string tag = R"(<embed src="end.swf">)";
    const auto exact = std::make_unique<char[]>(tag.size());
    std::memcpy(exact.get(), tag.data(), tag.size());
    EXPECT_EQ(scan({exact.get(), tag.size()}), Urls{u"http://example.com/games/end.swf"});

    CFindFlash finder;
    EXPECT_EQ(finder.pageText(), "");
    std::memset(finder.buffer(), 'x', PAGE_BUFFER_SIZE);
    std::memcpy(finder.buffer() + PAGE_BUFFER_SIZE - tag.size(), tag.data(), tag.size());
    ASSERT_EQ(finder.pageText().size(), PAGE_BUFFER_SIZE);
    EXPECT_EQ(scan(finder.pageText()), Urls{u"http://example.com/games/end.swf"});

    finder.buffer()[PAGE_BUFFER_SIZE - 2] = '\0';
    EXPECT_EQ(scan(finder.pageText()), Urls{});
}

}  // namespace
}  // namespace corvelle
