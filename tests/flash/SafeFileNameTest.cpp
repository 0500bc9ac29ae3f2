/*
 * Runs safeFileName over a table of names and checks that it returns either a name without path
 * separators or nothing.
 */
#include <gtest/gtest.h>

#include "flash/SafeFileName.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct NameCase {
    const char* name;
    std::u16string in;
    // Holds std::nullopt where the name is refused as a whole instead of being repaired.
    std::optional<std::u16string> out;
};

class SafeFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNames, StayInsideTheChosenFolder) {
    EXPECT_EQ(safeFileName(GetParam().in), GetParam().out);
}

// Each separator or control character turns into one "_", so three control characters give
// "a___.swf". Dots stay, because "..\..\evil.swf" is harmless once its backslashes are gone, but
// "." and ".." alone are refused. The length limit lies between 255 units, kept whole, and 256,
// refused.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNames,
    ::testing::Values(NameCase{"plain", u"intro.swf", u"intro.swf"},
                      NameCase{"query_kept", u"m.swf?x=1&y=2", u"m.swf?x=1&y=2"},
                      NameCase{"non_ascii_kept", u"\u6E38\u620F.swf", u"\u6E38\u620F.swf"},
                      NameCase{"backslash_climb", u"..\\..\\evil.swf", u".._.._evil.swf"},
                      NameCase{"slash", u"a/b.swf", u"a_b.swf"},
                      NameCase{"control_characters", u"a\x01\x1f\x7f.swf", u"a___.swf"},
                      NameCase{"empty", u"", std::nullopt}, NameCase{"dot", u".", std::nullopt},
                      NameCase{"dot_dot", u"..", std::nullopt},
                      NameCase{"too_long", std::u16string(256, u'a'), std::nullopt},
                      NameCase{"longest", std::u16string(255, u'a'), std::u16string(255, u'a')}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace corvelle
