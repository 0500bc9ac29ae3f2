#include <string>

#include <gtest/gtest.h>

#include "flash/ScriptLexer.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// Where a dotted name that ends at end begins, byte by byte: letters, digits, "_", "$", ".", and the bytes
// beyond ASCII.
size_t nameStartByBytes(std::string_view text, size_t end) {
    const auto inName = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$' || c == '.' || c >= 0x80;
    };
    while (end > 0 && inName(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return end;
}

// Every byte value at every place of names of every length up to three blocks of the sixteen bytes read at
// once: the name begins after it exactly when the byte is not one of a name's. The bytes of the script before
// the text may be read, but the name never reaches back into them, whatever they are.
TEST(ScriptNameStartTest, StopsAtEveryByteThatNoNameHolds) {
    const std::string letters = "aZ09_$.\x80zA9\xFFm.Nq$";
    for (const std::string before :
         {"", "(", "var abcdefghijklmnopqrstuvwxyz.$_ = ", "x", "(ab", "abcdefghijklmnopqrstuvwxyz"}) {
        for (size_t size = 1; size <= 48; ++size) {
            std::string script = before;
            for (size_t k = 0; k < size; ++k) {
                script += letters[k % letters.size()];
            }
            const auto nameStartIn = [&](const std::string& text) {
                return scriptbytes::nameStart(std::string_view(text).substr(before.size()), size,
                                              before.size());
            };
            ASSERT_EQ(nameStartIn(script), 0U) << script;
            for (int byte = 0; byte < 256; ++byte) {
                for (size_t at = 0; at < size; ++at) {
                    std::string text = script;
                    text[before.size() + at] = static_cast<char>(byte);
                    ASSERT_EQ(nameStartIn(text),
                              nameStartByBytes(std::string_view(text).substr(before.size()), size))
                        << "byte " << byte << " at " << at << " of " << size << " after " << before;
                }
            }
        }
    }
}

struct StretchCase {
    const char* label;
    std::string_view text;
    std::string_view name;
    std::string_view before;
    bool operand;
    bool single;
};

class ReadStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(ReadStretch, TakesTheNameAtItsEnd) {
    const StretchCase& c = GetParam();
    const Stretch read = readStretch(c.text);
    EXPECT_EQ(read.name, c.name);
    EXPECT_EQ(read.before, c.before);
    EXPECT_EQ(read.operand, c.operand);
    EXPECT_EQ(read.single, c.single);
    // The same written over what an earlier stretch left, as the reader keeps one.
    Stretch kept{.operand = true, .single = true, .name = "left", .before = "over"};
    readStretch(c.text, 0, kept);
    EXPECT_EQ(kept.name, c.name);
    EXPECT_EQ(kept.before, c.before);
    EXPECT_EQ(kept.operand, c.operand);
    EXPECT_EQ(kept.single, c.single);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, ReadStretch,
    ::testing::Values(
        StretchCase{"one_name", " item", "item", "", true, true},
        StretchCase{"dotted_name_past_a_block", "  window.document.body.getElementsByTagName",
                    "window.document.body.getElementsByTagName", "", true, true},
        StretchCase{"after_a_word", " var base123", "base123", "var", true, false},
        StretchCase{"long_word_before", "\tfunction   showTheLongestNameOfAll", "showTheLongestNameOfAll",
                    "function", true, false},
        StretchCase{"new_call", " new swfobject.SWFObject", "swfobject.SWFObject", "new", true, false},
        StretchCase{"keyword", " return", "return", "", false, true},
        StretchCase{"after_an_operator", " a * b.c", "b.c", "", true, false},
        StretchCase{"leading_dots_dropped", " x ...rest", "rest", "", true, false},
        StretchCase{"operator_at_the_end", " a !", "", "", false, false},
        StretchCase{"beyond_ascii", " caf\xC3\xA9.\xE5\x90\x8D", "caf\xC3\xA9.\xE5\x90\x8D", "", true, true},
        StretchCase{"a_blank_ends_a_long_name", "x abcdefghijklmnopqrstuvwxyz.abcdefghijklmnop",
                    "abcdefghijklmnopqrstuvwxyz.abcdefghijklmnop", "x", true, false}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
