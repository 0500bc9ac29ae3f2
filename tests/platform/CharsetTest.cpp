/*
 * Checks how the character set of a web page is found and how its bytes become UTF-16.
 * contentTypeCharset reads the set's name from a Content-Type header, declaredCharset from the
 * page's meta tags, and pageCharset chooses between these and a byte order mark. decodeText then
 * converts bytes in a named set or gives nothing, and TextDecoder adds a fallback for the cases
 * where nothing comes out. Most tests are tables whose labels become the test names.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Charset.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// Serves two suites: text is a header value in one and the start of a page in the other. An empty
// charset means that none was found.
struct CharsetCase {
    const char* label;
    std::string text;
    std::string charset;
};

class ContentTypes : public ::testing::TestWithParam<CharsetCase> {};

// The parameter's name may be in any case, and quotes and spaces around the value are dropped, but
// the value keeps its own spelling. It ends at the next semicolon: "charset=EUC-JP;x=1" gives
// "EUC-JP".
TEST_P(ContentTypes, GiveTheirCharsetParameter) {
    EXPECT_EQ(contentTypeCharset(GetParam().text), GetParam().charset);
}

// Labels have underscores instead of spaces because GoogleTest accepts only letters, digits and
// underscores in these names.
INSTANTIATE_TEST_SUITE_P(Values, ContentTypes,
                         ::testing::Values(CharsetCase{"plain", "text/html; charset=Shift_JIS", "Shift_JIS"},
                                           CharsetCase{"quoted", "text/html; Charset = \"gbk\" ", "gbk"},
                                           CharsetCase{"more_parameters", "text/html;charset=EUC-JP;x=1",
                                                       "EUC-JP"},
                                           CharsetCase{"none", "text/html", ""}, CharsetCase{"empty", "", ""},
                                           CharsetCase{"name_without_value", "text/html; charset", ""}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

class Declarations : public ::testing::TestWithParam<CharsetCase> {};

// A charset counts when it stands in a meta tag of its own or in the content of an http-equiv tag
// for Content-Type, whichever attribute comes first. Comments, scripts and refresh tags may hold
// the same word and must not be taken for a declaration. In the row beyond_the_scan, the spaces
// fill the scanned part exactly, so the tag starts just after it.
TEST_P(Declarations, AreFoundInTheMetaTags) {
    EXPECT_EQ(declaredCharset(GetParam().text), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Declarations,
    ::testing::Values(
        CharsetCase{"meta_charset", "<html><head><meta charset=\"Shift_JIS\"><title>", "Shift_JIS"},
        CharsetCase{"unquoted_upper_case", "<HEAD><META CHARSET=gb2312>", "gb2312"},
        CharsetCase{"self_closing", "<meta charset='euc-jp'/>", "euc-jp"},
        CharsetCase{"http_equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\" />",
                    "GBK"},
        CharsetCase{"content_first", "<meta content='text/html;charset=big5' http-equiv='content-type'>",
                    "big5"},
        CharsetCase{"first_declaration_counts", "<meta charset=utf-8><meta charset=gbk>", "utf-8"},
        CharsetCase{"other_tags_ignored",
                    "<script src=\"a.js\" charset=\"utf-8\"></script><meta charset=gbk>", "gbk"},
        CharsetCase{"http_equiv_of_another_kind", "<meta http-equiv=\"refresh\" content=\"0; charset=gbk\">",
                    ""},
        CharsetCase{"commented_out", "<!-- <meta charset=gbk> --><meta charset=euc-jp>", "euc-jp"},
        CharsetCase{"metadata_is_no_meta", "<metadata charset=gbk>", ""},
        CharsetCase{"beyond_the_scan", std::string(CHARSET_SCAN_LIMIT, ' ') + "<meta charset=gbk>", ""},
        CharsetCase{"none", "<html><body>no declaration</body></html>", ""}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The same declaring page is used three times, so what changes the answer is the stronger source:
// the header beats the page, and the mark beats the header. A blank header counts as no header.
TEST(PageCharset, ByteOrderMarkThenHeaderThenThePage) {
    const std::string declaring = "<meta charset=\"big5\">";
    EXPECT_EQ(pageCharset("", declaring), "big5");
    EXPECT_EQ(pageCharset("Shift_JIS", declaring), "Shift_JIS");
    EXPECT_EQ(pageCharset("Shift_JIS", "\xEF\xBB\xBF" + declaring), "UTF-8");
    EXPECT_EQ(pageCharset(" ", "<p>"), "");
}

// No text (nullopt) stands for a failed conversion, which an empty string could not tell apart
// from empty input.
struct DecodeCase {
    const char* label;
    std::string bytes;
    std::string charset;
    std::optional<std::u16string> text;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// Conversion is all or nothing: one bad or unfinished sequence gives no text, even when the bytes
// before it were good, as with the "a" in "a\x83".
TEST_P(Decoding, ReadsTheBytesInTheNamedSet) {
    EXPECT_EQ(decodeText(GetParam().bytes, GetParam().charset), GetParam().text);
}

// The row gbk_only_character shows the wider set at work: the second byte 0x40 lies below the
// range GB2312 uses, yet the name "GB2312" still gives a character. Likewise 0x80 under ISO-8859-1
// becomes the euro sign, as Windows-1252 has it, and not a control character.
INSTANTIATE_TEST_SUITE_P(
    Sets, Decoding,
    ::testing::Values(
        // ゲーム (game) in each Japanese set; "\" and "~" stay what they are in a web address.
        DecodeCase{"shift_jis", "/~a\\\x83\x51\x81\x5B\x83\x80.swf", "Shift_JIS",
                   u"/~a\\\u30B2\u30FC\u30E0.swf"},
        DecodeCase{"euc_jp", "\xA5\xB2\xA1\xBC\xA5\xE0.swf", "EUC-JP", u"\u30B2\u30FC\u30E0.swf"},
        // 游戏 (game): GB2312 is read as GBK, which holds it.
        DecodeCase{"gb2312", "\xD3\xCE\xCF\xB7.swf", "gb2312", u"\u6E38\u620F.swf"},
        DecodeCase{"gbk_only_character", "\x81\x40.swf", "GB2312", u"\u4E02.swf"},
        DecodeCase{"big5", "\xB9\x43\xC0\xB8.swf", "big5", u"\u904A\u6232.swf"},
        DecodeCase{"latin1_read_as_windows_1252", "\x80\xE9.swf", "ISO-8859-1", u"\u20AC\u00E9.swf"},
        DecodeCase{"utf8", "\xE6\xB8\xB8.swf", "utf-8", u"\u6E38.swf"},
        DecodeCase{"invalid_sequence", "\xE6\xB8.swf", "utf-8", std::nullopt},
        DecodeCase{"incomplete_at_the_end", "a\x83", "Shift_JIS", std::nullopt},
        DecodeCase{"unknown_set", "a.swf", "x-no-such-set", std::nullopt},
        DecodeCase{"no_set", "a.swf", "", std::nullopt},
        // Sets that do not keep ASCII bytes as ASCII are not used: the markup is found by those bytes.
        DecodeCase{"utf16", "a.swf", "UTF-16", std::nullopt},
        DecodeCase{"utf7", "a.swf", "UTF-7", std::nullopt},
        // This one keeps ASCII until an escape sequence switches.
        DecodeCase{"iso_2022_jp", "\x1B$B%2!<%`\x1B(B.swf", "ISO-2022-JP", u"\u30B2\u30FC\u30E0.swf"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// widen() gives text for any of these inputs, where decodeText may give none. The old rule reads
// the bytes as UTF-8 if they are valid and otherwise widens them one by one.
TEST(TextDecoder, WidensByTheOldRuleWhereTheSetGivesNothing) {
    TextDecoder shiftJis("Shift_JIS");
    EXPECT_TRUE(shiftJis.usable());
    EXPECT_EQ(shiftJis.widen("\x83\x51.swf"), u"\u30B2.swf");
    // The last byte, 0xFF, is valid neither in Shift_JIS nor in UTF-8, so the whole name is
    // widened byte by byte, including the part before it.
    EXPECT_EQ(shiftJis.widen("\xE6\xB8\xB8\xFF.swf"), u"\u00E6\u00B8\u00B8\u00FF.swf");
    TextDecoder unknown("x-no-such-set");
    EXPECT_FALSE(unknown.usable());
    // Without a usable set the bytes go straight to the old rule; here they are valid UTF-8, and
    // three of them make one character.
    EXPECT_EQ(unknown.widen("\xE6\xB8\xB8.swf"), u"\u6E38.swf");
}

}  // namespace
}  // namespace corvelle
