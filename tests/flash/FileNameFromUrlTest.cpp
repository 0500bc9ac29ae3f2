/*
 * Checks how FileNameFromUrl cuts a file name out of an address: a table pairs each address with
 * the name expected, and one test compares them.
 */
#include <gtest/gtest.h>

#include "flash/FileNameFromUrl.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct NameCase {
    const char* name;
    std::u16string url;
    std::u16string fileName;
};

class FileNameFromUrlCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameFromUrlCases, TakesTheTextAfterTheLastSlash) {
    EXPECT_EQ(FileNameFromUrl(GetParam().url), GetParam().fileName);
}

// The cut goes by the last "/" and does not parse the address, so a query, a fragment and escapes
// stay in the name. With no "/" the whole text is the name, and with one at the end the name is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Urls, FileNameFromUrlCases,
    ::testing::Values(
        NameCase{"plain", u"http://example.com/media/clip.swf", u"clip.swf"},
        // A "/" in the query string is the last one: the name is what follows it.
        NameCase{"slash_in_query", u"http://example.com/m.swf?x=1/y", u"y"},
        NameCase{"query_and_fragment_kept", u"http://example.com/m.swf?a=1#top", u"m.swf?a=1#top"},
        NameCase{"escapes_not_decoded", u"http://example.com/a%20b.swf", u"a%20b.swf"},
        NameCase{"no_slash_is_whole", u"intro.swf", u"intro.swf"},
        NameCase{"trailing_slash_is_empty", u"http://example.com/games/", u""}, NameCase{"empty", u"", u""},
        NameCase{"wide_characters", u"http://example.com/\u6E38\u620F/\u6E38.swf", u"\u6E38.swf"}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace corvelle
