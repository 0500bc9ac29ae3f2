/*
 * Checks the conversions between narrow bytes and UTF-16. ansiToWide reads the bytes as UTF-8 and,
 * if the text as a whole is not valid, takes each byte as Windows-1252; wideToUtf8 goes the other
 * way and puts U+FFFD for half a surrogate pair.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct WidenCase {
    const char* name;
    std::string bytes;
    std::u16string wide;
};

class AnsiToWide : public ::testing::TestWithParam<WidenCase> {};

TEST_P(AnsiToWide, DecodesUtf8OrFallsBackToWindows1252) {
    EXPECT_EQ(ansiToWide(GetParam().bytes), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiToWide,
    ::testing::Values(WidenCase{"empty", "", u""}, WidenCase{"ascii", "src=\"a.swf\"", u"src=\"a.swf\""},
                      WidenCase{"utf8", "caf\xC3\xA9/\xE6\xB8\xB8.swf", u"caf\u00E9/\u6E38.swf"},
                      WidenCase{"utf8_astral", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
                      // GBK bytes are not UTF-8: every byte is taken on its own as Windows-1252.
                      WidenCase{"gbk", "\xD3\xCE.swf", u"\u00D3\u00CE.swf"},
                      WidenCase{"cp1252_specials", "\x80\x81\x9F", u"\u20AC\u0081\u0178"},
                      WidenCase{"overlong_is_not_utf8", "\xC0\xAF", u"\u00C0\u00AF"},
                      WidenCase{"surrogate_is_not_utf8", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
                      WidenCase{"truncated_sequence", "a\xE6\xB8", u"a\u00E6\u00B8"},
                      WidenCase{"zero_byte_kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(WideToUtf8, RoundTripsValidText) {
    // Covers UTF-8 sequences of one to four bytes; the last text passes through a surrogate pair
    // in UTF-16.
    for (const std::string text :
         {"", "plain", "caf\xC3\xA9", "\xE6\xB8\xB8\xE6\x88\x8F", "\xF0\x9F\x8E\xAE"}) {
        EXPECT_EQ(wideToUtf8(ansiToWide(text)), text);
    }
}

TEST(WideToUtf8, ReplacesUnpairedSurrogates) {
    // The expected literal is split because b is a hex digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(wideToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(wideToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace corvelle
