/*
 * Checks that escapeField keeps a field on one line of output by writing control characters as
 * backslash escapes and leaving other text alone.
 */
#include <gtest/gtest.h>

#include "platform/EscapeField.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct EscapeCase {
    const char* name;
    std::string field;
    std::string escaped;
};

class EscapeField : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeField, WritesWhatWouldBreakALineAsLsDoes) {
    EXPECT_EQ(escapeField(GetParam().field), GetParam().escaped);
}

// Newline, tab and carriage return have short forms; the other control characters become three
// octal digits, so 0x1b is \033. The backslash is doubled, or a name with a real "\n" in it would
// look like an escaped newline. The zero byte needs the explicit length 3, since a plain literal
// would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeField,
    ::testing::Values(
        EscapeCase{"empty", "", ""}, EscapeCase{"plain", "game.swf", "game.swf"},
        EscapeCase{"newline", "a\nb.swf", "a\\nb.swf"}, EscapeCase{"tab", "a\tb.swf", "a\\tb.swf"},
        EscapeCase{"carriage_return", "a\rb", "a\\rb"}, EscapeCase{"backslash", "a\\b", "a\\\\b"},
        EscapeCase{"escape_character", "a\x1b[31m", "a\\033[31m"},
        EscapeCase{"zero_byte", std::string("a\0b", 3), "a\\000b"}, EscapeCase{"delete", "a\x7f", "a\\177"},
        EscapeCase{"unit_separator", "\x1f", "\\037"},
        EscapeCase{"utf8_stays", "caf\xC3\xA9 \xE6\xB8\xB8.swf", "caf\xC3\xA9 \xE6\xB8\xB8.swf"},
        EscapeCase{"space_stays", "my game.swf", "my game.swf"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace corvelle
