/*
 * Checks the import of registry export files into a RegistryHive. importRegistryFile takes the raw
 * bytes of a file, works out the encoding, and adds to or deletes from the hive it is given; on
 * failure it returns an error with a line number and a reason. The tests feed it text and then
 * query the hive with findValue and hasKey. They cover the kinds of value, the encodings of both
 * file formats, letter case, deletions, malformed input, and files with no content.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/RegistryFile.h"
#include "platform/Text.h"
#include "tests/support/Utf16File.h"

namespace corvelle {
namespace {

// Paths in the hive start below HKEY_CURRENT_USER, so the root that the files write before this
// key is absent here.
constexpr std::u16string_view KEY = u"Software\\Corvelle\\Test";

// Takes int so that the tables can list plain numbers; a vector of unsigned char cannot be built
// from an initializer list of int variables without casts.
std::vector<unsigned char> bytes(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (const int v : values) {
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

// For text that should import without error. The message is evaluated only when the check fails,
// which is when there is an error to read. The check does not end the test, so callers still get a
// hive.
RegistryHive imported(const std::string& text) {
    RegistryHive hive;
    const auto error = importRegistryFile(text, hive);
    EXPECT_FALSE(error.has_value()) << "line " << error->line << ": " << error->reason;
    return hive;
}

TEST(RegistryFile, ReadsEveryKindOfValue) {
    const std::string header =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvelle\\Test]\r\n";
    struct Case {
        const char* line;
        std::u16string name;
        RegistryType type;
        std::vector<unsigned char> data;
    };
    // Strings are stored as UTF-16 with a terminator, which the row "Path" spells out: 12 bytes
    // for the five characters of %TMP% and the zero after them. A dword is stored lowest byte
    // first, so 0000002a becomes 2a 00 00 00, and missing leading digits count as zero. The number
    // in hex(...) is itself hexadecimal, and a type without a name, such as 4000, is kept as it
    // is. "@" stands for the value with the empty name.
    const Case cases[] = {
        {"\"Cache\"=\"C:\\\\Users\\\\ann\"", u"Cache", RegistryType::String,
         registryStringData(u"C:\\Users\\ann")},
        {"\"Quote\"=\"say \\\"hi\\\"\"", u"Quote", RegistryType::String, registryStringData(u"say \"hi\"")},
        {"\"Empty\"=\"\"", u"Empty", RegistryType::String, registryStringData(u"")},
        {"\"Semi\"=\"a;b\"", u"Semi", RegistryType::String, registryStringData(u"a;b")},
        {"\"caf\xc3\xa9\"=\"\xe2\x82\xac\"", u"caf\u00e9", RegistryType::String,
         registryStringData(u"\u20ac")},
        {"\"Esc\\\"aped \\\\ name\"=\"x\"", u"Esc\"aped \\ name", RegistryType::String,
         registryStringData(u"x")},
        {"@=\"default\"", u"", RegistryType::String, registryStringData(u"default")},
        {"\"Spaced\" = \"x\"  ", u"Spaced", RegistryType::String, registryStringData(u"x")},
        {"\"Count\"=dword:0000002a", u"Count", RegistryType::Dword, bytes({0x2a, 0, 0, 0})},
        {"\"Max\"=DWORD:FFFFFFFF", u"Max", RegistryType::Dword, bytes({0xff, 0xff, 0xff, 0xff})},
        {"\"Short\"=dword:1", u"Short", RegistryType::Dword, bytes({1, 0, 0, 0})},
        {"\"Bin\"=hex:de,AD,be,ef", u"Bin", RegistryType::Binary, bytes({0xde, 0xad, 0xbe, 0xef})},
        {"\"None\"=hex:", u"None", RegistryType::Binary, {}},
        {"\"Path\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00", u"Path", RegistryType::ExpandString,
         registryStringData(u"%TMP%")},
        {"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00", u"Multi", RegistryType::MultiString,
         bytes({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})},
        {"\"Big\"=hex(b):01,00,00,00,00,00,00,00", u"Big", RegistryType::Qword,
         bytes({1, 0, 0, 0, 0, 0, 0, 0})},
        {"\"Odd\"=hex(4000):01", u"Odd", static_cast<RegistryType>(0x4000), bytes({1})},
        // A long value continues on the next lines after a backslash, as the export writes it.
        {"\"Wrapped\"=hex(2):25,00,55,00,\\\r\n  53,00,45,00,\\\r\n  52,00,25,00,00,00", u"Wrapped",
         RegistryType::ExpandString, registryStringData(u"%USER%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RegistryHive hive = imported(header + c.line + "\r\n");
        const RegistryValue* value = hive.findValue(KEY, c.name);
        // Ends the test at once, because the lines below read through the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
}

// A first line of "REGEDIT4" marks the old format, whose text is in narrow bytes; the newer format
// comes as UTF-16 or UTF-8, with or without a mark in the latter case.
TEST(RegistryFile, ReadsTheEncodingsOfBothFormats) {
    const std::u16string unicode =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvelle\\Test]\r\n"
        u"\"Name\"=\"caf\u00e9 \u65e5\u672c\"\r\n";
    struct Case {
        const char* label;
        std::string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"UTF-16LE with a byte order mark", test::utf16leFile(unicode), u"caf\u00e9 \u65e5\u672c"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + wideToUtf8(unicode), u"caf\u00e9 \u65e5\u672c"},
        {"UTF-8", wideToUtf8(unicode), u"caf\u00e9 \u65e5\u672c"},
        {"narrow, Windows-1252",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvelle\\Test]\n\"Name\"=\"caf\xe9 \x80\"\n",
         u"caf\u00e9 \u20ac"},
        // The old format keeps text of hex values in narrow bytes too.
        {"narrow hex(2)",
         "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvelle\\Test]\n\"Name\"=hex(2):25,41,25,e9,00\n",
         u"%A%\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RegistryHive hive = imported(c.text);
        // The files write "Name"; the lookup in lower case relies on names being compared without
        // regard to case.
        const RegistryValue* value = hive.findValue(KEY, u"name");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, registryStringData(c.expected));
    }
}

TEST(RegistryFile, KeysAndNamesIgnoreLetterCaseAndOnlyTheCurrentUserIsKept) {
    // The section for HKEY_LOCAL_MACHINE is well formed: its values are passed over without an
    // error, and must not land under the same path of the current user.
    const RegistryHive hive = imported(
        "Windows Registry Editor Version 5.00\n"
        "; a comment\n"
        "[hkey_current_user\\SOFTWARE\\Corvelle\\TEST]\n"
        "\"CACHE\"=\"a\"\n"
        "   ; an indented comment\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Corvelle\\Test]\n"
        "\"Machine\"=\"b\"\n"
        "[HKEY_CURRENT_USER\\Software\\\u00c4\\\u0416]\n");
    EXPECT_NE(hive.findValue(u"software\\corvelle\\test", u"cache"), nullptr);
    EXPECT_EQ(hive.findValue(KEY, u"Machine"), nullptr);
    EXPECT_TRUE(hive.hasKey(u"Software"));  // the keys above a key exist too
    // Case is ignored beyond ASCII too: the file has the capital forms of these two letters, one
    // Latin and one Cyrillic.
    EXPECT_TRUE(hive.hasKey(u"SOFTWARE\\\u00e4\\\u0436"));
    EXPECT_FALSE(hive.hasKey(u"Software\\Other"));
}

TEST(RegistryFile, DeletionsRemoveWhatIsAlreadyThere) {
    // Import works on top of what the hive holds, so the values set here are what the file's
    // deletions act on.
    RegistryHive hive;
    hive.setValue(KEY, u"Keep", {RegistryType::String, registryStringData(u"k")});
    hive.setValue(KEY, u"Drop", {RegistryType::String, registryStringData(u"d")});
    hive.setValue(u"Software\\Gone\\Below", u"V", {RegistryType::String, registryStringData(u"v")});
    hive.setValue(u"Software\\Gone2", u"V", {RegistryType::String, registryStringData(u"v")});
    // "=-" deletes one value, and a minus after the opening bracket deletes a key with everything
    // below it. Lines that follow a deleted key are read but must not bring the key back.
    const auto error = importRegistryFile(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\Software\\Corvelle\\Test]\n"
        "\"drop\"=-\n"
        "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
        "\"Ignored\"=\"values below a deleted key go nowhere\"\n",
        hive);
    ASSERT_FALSE(error.has_value()) << error->reason;
    EXPECT_NE(hive.findValue(KEY, u"Keep"), nullptr);
    EXPECT_EQ(hive.findValue(KEY, u"Drop"), nullptr);
    EXPECT_FALSE(hive.hasKey(u"Software\\Gone"));
    EXPECT_FALSE(hive.hasKey(u"Software\\Gone\\Below"));
    EXPECT_TRUE(hive.hasKey(u"Software\\Gone2")) << "a key whose name starts like a deleted one stays";
}

// An import takes effect as a whole or not at all.
TEST(RegistryFile, MalformedTextIsAnErrorWithItsLineAndLeavesTheHiveAlone) {
    // The key of the second line is new: it must not stay behind when a later line is at fault.
    const std::string header =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Corvelle\\New]\n";
    struct Case {
        std::string text;
        size_t line;
        const char* reason;
    };
    const Case cases[] = {
        {"Windows Registry Editor Version 4.00\n", 1, "not a registry file"},
        {"\n\n[HKEY_CURRENT_USER\\Software]\n", 3, "not a registry file"},
        {"Windows Registry Editor Version 5.00\n\"Early\"=\"x\"\n", 2, "before the first [key]"},
        {header + "[HKEY_CURRENT_USER\\Software\n", 3, "must end with \"]\""},
        {header + "[HKEY_SOMEWHERE\\Software]\n", 3, "unknown root key \"HKEY_SOMEWHERE\""},
        {header + "[-HKEY_CURRENT_USER]\n", 3, "root key cannot be deleted"},
        {header + "\"Cache\"=\"C:\\Users\"\n", 3, "backslash in quotes"},
        {header + "\"Cache\"=\"open\n", 3, "no closing quote"},
        {header + "\"Cache\"=\"a\" trailing\n", 3, "after the closing quote"},
        {header + "\"Cache\" \"a\"\n", 3, "expected \"=\""},
        {header + "\"N\"=dword:123456789\n", 3, "1 to 8 hexadecimal digits"},
        {header + "\"N\"=dword:xyz\n", 3, "1 to 8 hexadecimal digits"},
        {header + "\"N\"=hex:0g\n", 3, "two hexadecimal digits"},
        {header + "\"N\"=hex:100\n", 3, "two hexadecimal digits"},
        {header + "\"N\"=hex:01,,02\n", 3, "two hexadecimal digits"},
        {header + "\"N\"=hex(zz):01\n", 3, "type number"},
        {header + "\"N\"=hex(2\n", 3, "type number"},
        {header + "\"N\"=hex;01\n", 3, "expected \":\""},
        {header + "\"N\"=hex:01,\\", 3, "past the end of the file"},
        {header + "\"N\"=str:x\n", 3, "unknown kind of value"},
        {header + "\n\nCache=x\n", 5, "expected a [key] line"},
        {std::string("\xFF\xFE"
                     "W\0x",
                     5),
         0, "middle of a UTF-16 character"},
        {std::string("\xFE\xFF\0W", 4), 0, "big-endian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RegistryHive hive;
        // Gives the hive something to lose, so that the checks below can tell an untouched hive
        // from one that was emptied.
        hive.setValue(KEY, u"Before", {RegistryType::String, registryStringData(u"b")});
        const auto error = importRegistryFile(c.text, hive);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->line, c.line);
        // Looks for a part of the reason, so the rest of the message may be worded freely.
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
        EXPECT_NE(hive.findValue(KEY, u"Before"), nullptr);
        EXPECT_FALSE(hive.hasKey(u"Software\\Corvelle\\New"));
    }
}

// Files that are empty, blank or just a byte order mark are accepted, although other text without
// the format's first line is refused as "not a registry file".
TEST(RegistryFile, TextWithNothingButWhiteSpaceImportsNothing) {
    for (const std::string text : {"", "\n\r\n  \t\n", "\xEF\xBB\xBF", "\xFF\xFE"}) {
        RegistryHive hive;
        EXPECT_FALSE(importRegistryFile(text, hive).has_value());
        // Any import for the current user in these tests would create this key, so its absence
        // shows that nothing was added.
        EXPECT_FALSE(hive.hasKey(u"Software"));
    }
}

}  // namespace
}  // namespace corvelle
