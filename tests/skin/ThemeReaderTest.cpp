/*
 * Checks how the text of a theme file becomes strings, integers, colours and image paths. Most
 * checks are tables of named cases: a parameterised test parses or splits the input of one case
 * and compares the result with the expected value in the same row. Integers and colours are read
 * through the same parsed ThemeFile as plain text, so the trimming and defaults pinned down first
 * also hold for them. Separate tests cover what a table does not suit, such as files on disk and
 * the size limit. Case names become part of the test names, so they must be unique in their table
 * and use only letters, digits and underscores.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "skin/ThemeColour.h"
#include "skin/ThemeFile.h"
#include "skin/ThemePath.h"
#include "tests/skin/SkinFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;

using namespace std::string_literals;

// The file is a std::string, not a C string, because some cases have zero bytes inside. An absent
// key and an empty value both expect an empty string.
struct TextCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string value;
};

class ThemeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ThemeText, ReadsAsTheProfileReaderDoes) {
    const TextCase& c = GetParam();
    // toStdString gives UTF-8, so expected values are written in UTF-8 whatever the encoding of
    // the file.
    EXPECT_EQ(ThemeFile::Parse(c.file).text(c.section, c.key).toStdString(), c.value);
}

// Well past the 999 characters at which a value is cut.
const std::string LONG_VALUE(5000, 'a');

// The s suffix keeps the zero bytes in a literal. In cut_keeps_pairs_whole the last character
// takes two UTF-16 units, so 998 + 2 = 1000 is one too many; cutting at 999 would split the pair,
// so the whole character goes and 998 remain. In windows_1252 the byte E8 before a "c" is not
// valid UTF-8, so it is read as Windows-1252 and comes back as C3 A8. Those literals are split
// because "c" is a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeText,
    ::testing::Values(
        TextCase{"plain", "[Personality]\nTop=top.bmp\n", "Personality", "Top", "top.bmp"},
        TextCase{"names_ignore_case", "[PERSONALITY]\ntOP=x\n", "Personality", "Top", "x"},
        TextCase{"value_trimmed", "[S]\n  Key  =   a b \t\r\n", "S", "Key", "a b"},
        TextCase{"absent_key", "[S]\nKey=1\n", "S", "Other", ""},
        TextCase{"absent_section", "[S]\nKey=1\n", "T", "Key", ""},
        TextCase{"empty_value", "[S]\nKey=\n", "S", "Key", ""},
        TextCase{"repeated_key_keeps_the_first", "[S]\nKey=first\nKey=second\n", "S", "Key", "first"},
        TextCase{"repeated_section_adds_keys", "[S]\nA=1\n[T]\nA=2\n[s]\nA=3\nB=4\n", "S", "B", "4"},
        TextCase{"repeated_section_keeps_the_first", "[S]\nA=1\n[T]\nA=2\n[s]\nA=3\n", "S", "A", "1"},
        TextCase{"semicolon_in_a_value_stays", "[S]\nKey=a ; b\n", "S", "Key", "a ; b"},
        TextCase{"comment_line", "[S]\n;Key=a\n#Other=b\n", "S", "Key", ""},
        TextCase{"indented_line_is_a_key_of_its_own", "[S]\nA=1\n  B=2\n", "S", "B", "2"},
        TextCase{"indented_line_does_not_continue", "[S]\nA=1\n  B=2\n", "S", "A", "1"},
        TextCase{"no_final_line_break", "[S]\nKey=last", "S", "Key", "last"},
        TextCase{"crlf", "[S]\r\nKey=1\r\n", "S", "Key", "1"},
        TextCase{"byte_order_mark", "\xEF\xBB\xBF[S]\nKey=1\n", "S", "Key", "1"},
        TextCase{"zero_byte_ends_its_line", "[S]\nKey=ab\0cd\nNext=2\n"s, "S", "Key", "ab"},
        TextCase{"zero_byte_hides_the_rest_of_its_line", "[S]\nKey=ab\0Hidden=1\n"s, "S", "Hidden", ""},
        TextCase{"line_after_a_zero_byte", "[S]\nKey=ab\0cd\nNext=2"s, "S", "Next", "2"},
        TextCase{"long_value_cut_to_999", "[S]\nKey=" + LONG_VALUE + "\n", "S", "Key", std::string(999, 'a')},
        TextCase{"key_after_a_long_line", "[S]\nKey=" + LONG_VALUE + "\nNext=2\n", "S", "Next", "2"},
        TextCase{"cut_keeps_pairs_whole", "[S]\nKey=" + std::string(998, 'a') + "\xF0\x9F\x8E\xAE\n", "S",
                 "Key", std::string(998, 'a')},
        TextCase{"windows_1252",
                 "[S]\nKey=fl\xE8"
                 "che.bmp\n",
                 "S", "Key",
                 "fl\xC3\xA8"
                 "che.bmp"},
        TextCase{"colon_is_not_needed", "[S]\nKey=a:b\n", "S", "Key", "a:b"}),
    [](const auto& testInfo) { return testInfo.param.name; });

struct IntegerCase {
    const char* name;
    const char* value;
    int expected;
};

class ThemeInteger : public ::testing::TestWithParam<IntegerCase> {};

// The default of -77 is not the number written in any case, so a result of -77 shows that no
// digits were found.
TEST_P(ThemeInteger, SignAndLeadingDigitsElseTheDefault) {
    const ThemeFile theme = ThemeFile::Parse("[S]\nKey=" + std::string(GetParam().value) + "\n");
    EXPECT_EQ(theme.integer("S", "Key", -77), GetParam().expected);
}

// Reading stops at the first character that is not a digit: "0x10" gives 0 and "1e3" gives 1. A
// sign without digits counts as no number and gives the default. Numbers out of range stick at the
// nearest limit and do not wrap: 2147483648, one above INT_MAX, gives INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeInteger,
    ::testing::Values(IntegerCase{"plain", "12", 12}, IntegerCase{"plus", "+7", 7},
                      IntegerCase{"minus", "-3", -3}, IntegerCase{"zero", "0", 0},
                      IntegerCase{"trailing_junk", "12abc", 12}, IntegerCase{"no_digits", "abc", -77},
                      IntegerCase{"empty", "", -77}, IntegerCase{"sign_only", "-", -77},
                      IntegerCase{"hex_is_a_zero", "0x10", 0}, IntegerCase{"exponent_stops", "1e3", 1},
                      IntegerCase{"largest", "2147483647", INT_MAX},
                      IntegerCase{"smallest", "-2147483648", INT_MIN},
                      IntegerCase{"above_saturates", "2147483648", INT_MAX},
                      IntegerCase{"far_above_saturates", "99999999999999999999", INT_MAX},
                      IntegerCase{"far_below_saturates", "-99999999999999999999", INT_MIN}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(ThemeText, LongLinesAreReadWhole) {
    // Read in pieces, the rest of the line would come back as a line of its own: a key "aaa...".
    const ThemeFile theme = ThemeFile::Parse("[S]\nKey=" + LONG_VALUE + "=tail\n[T]\n" + LONG_VALUE + "=x\n");
    // Counts the keys of both sections: Key in S and the long name in T. A remainder read as its
    // own line would raise the count.
    EXPECT_EQ(theme.size(), 2u);
    // The 999 limit applies to values; a key of 5000 characters is still found by its full name.
    EXPECT_EQ(theme.text("T", LONG_VALUE), QStringLiteral("x"));
}

TEST(ThemeInteger, AbsentKeyGivesTheDefault) {
    EXPECT_EQ(ThemeFile::Parse("[S]\n").integer("S", "Key", 3), 3);
}

TEST(ThemeFileRead, MissingFoldersAndOversizedFilesHaveNoKeys) {
    test::TempDir dir;
    test::writeFile(dir / "theme.ini", "[S]\nKey=1\n");
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir / "theme.ini")).text("S", "Key"), QStringLiteral("1"));
    // A backslash works as a folder separator on any platform the test runs on.
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir.path()) + QStringLiteral("\\theme.ini")).size(), 1u);
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir / "missing.ini")).size(), 0u);
    // A folder in place of a file reads as a theme without keys, as a missing file does.
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir.path())).size(), 0u);
    std::string huge = "[S]\nKey=1\n";
    // Padding with line breaks changes the size and adds no keys, so only the limit can make the
    // count 0.
    huge.resize(THEME_FILE_MAX_BYTES + 1, '\n');
    test::writeFile(dir / "huge.ini", huge);
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir / "huge.ini")).size(), 0u);
    // One byte less: a file of exactly the maximum size is still read.
    huge.resize(THEME_FILE_MAX_BYTES);
    test::writeFile(dir / "largest.ini", huge);
    EXPECT_EQ(ThemeFile::Read(test::qtPath(dir / "largest.ini")).size(), 1u);
}

// from is the index where reading starts; next is the index where the following call should start.
struct TokenCase {
    const char* name;
    std::string text;
    size_t from;
    std::string token;
    size_t next;
};

class ColourToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ColourToken, EverySeparatorEndsAToken) {
    // Starts with old text to show that the token is replaced, even when the new one is empty.
    std::string token = "old";
    EXPECT_EQ(NextColourToken(GetParam().text, GetParam().from, token), GetParam().next);
    EXPECT_EQ(token, GetParam().token);
}

// A call takes the text up to the next separator and steps over that one separator. In "12 34"
// from 0 the token is "12", the space at index 2 is consumed and next is 3. In "12  34" index 3 is
// the second space, so the token is empty and next is 4. At the end there is nothing to step over,
// so next stays at the length.
INSTANTIATE_TEST_SUITE_P(Cases, ColourToken,
                         ::testing::Values(TokenCase{"space", "12 34", 0, "12", 3},
                                           TokenCase{"tab", "12\t34", 0, "12", 3},
                                           TokenCase{"line_feed", "12\n34", 0, "12", 3},
                                           TokenCase{"second_of_two_separators", "12  34", 3, "", 4},
                                           TokenCase{"end_is_not_consumed", "12 34", 3, "34", 5},
                                           TokenCase{"at_the_end", "12", 2, "", 2},
                                           TokenCase{"comma_is_no_separator", "1,2 3", 0, "1,2", 4}),
                         [](const auto& testInfo) { return testInfo.param.name; });

struct ColourCase {
    const char* name;
    const char* line;  // the whole line in section Colours, or nothing
    ColourRef expected;
};

// Given back when the key is absent or its value is empty. A value that is there but holds no
// digits gives zeros instead.
constexpr ColourRef FALLBACK = makeColourRef(1, 2, 3);

class ThemeColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ThemeColour, ThreeNumbersWithOneSeparatorEach) {
    const ThemeFile theme = ThemeFile::Parse("[Colours]\n" + std::string(GetParam().line) + "\n");
    EXPECT_EQ(ReadThemeColour(theme, "Colours", "Key", FALLBACK), GetParam().expected);
}

// A part without digits counts as 0 and only the low eight bits of a number are kept: 300 gives
// 300 - 256 = 44, and -1 gives 255. Huge numbers saturate first, so INT_MAX leaves 255 and INT_MIN
// leaves 0. In "255  0 255" the second space makes an empty green part, 0 becomes blue and the
// last number is not reached. "255,0,255" is a single token that reads as 255, with nothing left
// for green and blue.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeColour,
    ::testing::Values(ColourCase{"spaces", "Key=255 0 255", MAGENTA},
                      ColourCase{"tabs", "Key=10\t20\t30", makeColourRef(10, 20, 30)},
                      ColourCase{"commas", "Key=255,0,255", makeColourRef(255, 0, 0)},
                      ColourCase{"two_spaces_after_the_first", "Key=255  0 255", makeColourRef(255, 0, 0)},
                      ColourCase{"low_eight_bits", "Key=300 0 0", makeColourRef(44, 0, 0)},
                      ColourCase{"negative", "Key=-1 0 0", makeColourRef(255, 0, 0)},
                      ColourCase{"saturated", "Key=99999999999 -99999999999 0", makeColourRef(255, 0, 0)},
                      ColourCase{"two_numbers", "Key=10 20", makeColourRef(10, 20, 0)},
                      ColourCase{"four_numbers", "Key=1 2 3 4", makeColourRef(1, 2, 3)},
                      ColourCase{"junk", "Key=red green blue", makeColourRef(0, 0, 0)},
                      ColourCase{"junk_after_digits", "Key=12abc 34 56x", makeColourRef(12, 34, 56)},
                      ColourCase{"trimmed_first", "Key=   7 8 9   ", makeColourRef(7, 8, 9)},
                      ColourCase{"empty", "Key=", FALLBACK}, ColourCase{"absent", "Other=1 1 1", FALLBACK}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(ThemeColour, ReadsTheFileWhenGivenItsPath) {
    test::TempDir dir;
    test::writeFile(dir / "theme.ini", "[Colours]\nKey=4 5 6\n");
    EXPECT_EQ(ReadThemeColour("Colours", "Key", test::qtPath(dir / "theme.ini"), FALLBACK),
              makeColourRef(4, 5, 6));
    // A missing file reads as a theme without keys, so the fallback comes back and not an error.
    EXPECT_EQ(ReadThemeColour("Colours", "Key", test::qtPath(dir / "missing.ini"), FALLBACK), FALLBACK);
}

struct PathCase {
    const char* name;
    const char* path;
    const char* directory;
    const char* fileName;
};

class ThemePathParts : public ::testing::TestWithParam<PathCase> {};

// The folder part keeps its final separator, so the two parts joined give the path again.
TEST_P(ThemePathParts, BothSeparatorsCount) {
    EXPECT_EQ(PathDirectoryPart(GetParam().path), GetParam().directory);
    EXPECT_EQ(PathFileNamePart(GetParam().path), GetParam().fileName);
}

// The last separator of either kind splits the path: "a\b/c" gives "a\b/" and "c". Without a
// separator the folder is empty, and with one at the end the file name is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemePathParts,
    ::testing::Values(PathCase{"backslashes", "skin\\normalstyle\\theme.ini", "skin\\normalstyle\\",
                               "theme.ini"},
                      PathCase{"slashes", "skin/normalstyle/theme.ini", "skin/normalstyle/", "theme.ini"},
                      PathCase{"mixed_last_wins", "a\\b/c", "a\\b/", "c"},
                      PathCase{"drive", "C:\\themes\\x\\left.bmp", "C:\\themes\\x\\", "left.bmp"},
                      PathCase{"bare_name", "theme.ini", "", "theme.ini"},
                      PathCase{"folder_only", "skin/", "skin/", ""}, PathCase{"empty", "", "", ""}),
    [](const auto& testInfo) { return testInfo.param.name; });

struct ResolveCase {
    const char* name;
    const char* themePath;
    const char* value;
    const char* resolved;
};

class ThemeImagePath : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ThemeImagePath, FileNameOfTheValueInTheThemesFolder) {
    // fromUtf8 is needed for the case with accented names, whose literals hold UTF-8 bytes.
    EXPECT_EQ(ResolveThemeImage(QString::fromUtf8(GetParam().themePath), QString::fromUtf8(GetParam().value)),
              QString::fromUtf8(GetParam().resolved));
}

// The result is the theme's folder with its own separator, then "/", then the file name of the
// value, which is why separators are doubled. The slash is left out when the theme path has no
// folder; otherwise "theme.ini" would send "top.bmp" to the root. Folders, drives and ".." in the
// value are dropped, so "../../etc/passwd" becomes "passwd" inside the theme's folder. An empty
// value leaves just the folder, as "skin//".
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeImagePath,
    ::testing::Values(
        ResolveCase{"both_separators_stay", "skin\\normalstyle\\theme.ini", "top.bmp",
                    "skin\\normalstyle\\/top.bmp"},
        ResolveCase{"folder_of_the_value_ignored", "skin/normalstyle/theme.ini", "images\\top.bmp",
                    "skin/normalstyle//top.bmp"},
        ResolveCase{"drive_of_the_value_ignored", "/t/theme.ini", "C:\\themes\\x\\left.bmp", "/t//left.bmp"},
        ResolveCase{"theme_without_a_folder", "theme.ini", "top.bmp", "top.bmp"},
        ResolveCase{"empty_value_names_the_folder", "skin/theme.ini", "", "skin//"},
        ResolveCase{"parent_is_only_a_name", "skin/theme.ini", "../../etc/passwd", "skin//passwd"},
        ResolveCase{"non_ascii", "th\xC3\xA8mes/theme.ini",
                    "fl\xC3\xA8"
                    "che.bmp",
                    "th\xC3\xA8mes//fl\xC3\xA8"
                    "che.bmp"}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Only the backslashes change. The doubled slash stays, and file systems treat it as one.
TEST(ThemeImagePath, OpenedWithEitherSeparator) {
    EXPECT_EQ(localThemePath(QStringLiteral("skin\\normalstyle\\/top.bmp")),
              QStringLiteral("skin/normalstyle//top.bmp"));
}

}  // namespace
}  // namespace corvelle
