/*
 * Runs the lookup of the web cache folder against registry text and environment variables prepared
 * for each test. The configuration folder is redirected to a temporary one, where the registry
 * file is written, and both have to be in place before the call. A lookup must give the folder
 * with a slash added, fall back to the user's cache folder, or fail with a reason.
 */
#include <string>

#include <gtest/gtest.h>

#include "cache/CacheScanner.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

const std::string SHELL_FOLDERS =
    "Windows Registry Editor Version 5.00\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n";

struct LocateCase {
    const char* label;
    std::string registry;  // the registry file; empty for none
    std::string path;      // the located folder, "" when none is located
    std::string problem;   // part of the reason given when none is
};

class LocateCacheFolderTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateCacheFolderTest, ReadsTheShellFolderOrSaysWhyNot) {
    const LocateCase& c = GetParam();
    test::TempDir dir;
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (dir / "config").string());
    environment.set("XDG_CACHE_HOME", "/var/cache/corvelle-default");
    environment.set("CORVELLE_TEST_ROOT", "/srv/root");
    // The reference is short in the file but not when expanded: with the two slashes and 20
    // letters around it, 42 characters become 272, over the limit of 259.
    environment.set("CORVELLE_TEST_LONG", std::string(250, 'L'));
    // Removed in case the surroundings define it, since one row expects the reference to stay as
    // written.
    environment.unset("CORVELLE_TEST_UNSET");
    if (!c.registry.empty()) {
        test::writeFile(dir / "config" / "corvelle" / "registry.reg", c.registry);
    }
    const Result<std::string> location = LocateCacheFolder();
    EXPECT_EQ(location.ok(), !c.path.empty()) << location.reason;
    // Compared on failure too, so a refused lookup must leave the value empty.
    EXPECT_EQ(location.value, c.path);
    if (c.path.empty()) {
        EXPECT_NE(location.reason.find(c.problem), std::string::npos) << location.reason;
    }
}

// A value the file does not mention falls back to the default, but one it deletes is an error, and
// so is a deleted key. That key is the parent of the one holding Cache and takes it along. The
// length limit applies before the slash is added: 1 + 258 = 259 characters pass, though the result
// then has 260. The malformed row has a single backslash in its path, where registry text needs
// two.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateCacheFolderTest,
    ::testing::Values(
        LocateCase{"no file: the user's cache folder", "", "/var/cache/corvelle-default/", ""},
        LocateCase{"a file silent on it", SHELL_FOLDERS + "\"Other\"=\"x\"\n", "/var/cache/corvelle-default/",
                   ""},
        LocateCase{"a plain value", SHELL_FOLDERS + "\"Cache\"=\"/data/web cache\"\n", "/data/web cache/",
                   ""},
        LocateCase{"the value's name in another case", SHELL_FOLDERS + "\"CACHE\"=\"/data\"\n", "/data/", ""},
        LocateCase{"a trailing separator is kept and another added", SHELL_FOLDERS + "\"Cache\"=\"/data/\"\n",
                   "/data//", ""},
        LocateCase{
            "an expandable value",
            SHELL_FOLDERS +
                "\"Cache\"=hex(2):25,00,43,00,4f,00,52,00,56,00,45,00,4c,00,4c,00,45,00,5f,00,"
                "54,00,45,00,53,00,54,00,5f,00,52,00,\\\n  4f,00,4f,00,54,00,25,00,2f,00,63,00,00,00\n",
            "/srv/root/c/", ""},
        LocateCase{"references expand in plain text values too",
                   SHELL_FOLDERS + "\"Cache\"=\"%CORVELLE_TEST_ROOT%/c\"\n", "/srv/root/c/", ""},
        LocateCase{"an unknown reference stays as written",
                   SHELL_FOLDERS + "\"Cache\"=\"/x/%CORVELLE_TEST_UNSET%\"\n", "/x/%CORVELLE_TEST_UNSET%/",
                   ""},
        LocateCase{"259 characters fit", SHELL_FOLDERS + "\"Cache\"=\"/" + std::string(258, 'a') + "\"\n",
                   "/" + std::string(258, 'a') + "/", ""},
        LocateCase{"260 characters do not", SHELL_FOLDERS + "\"Cache\"=\"/" + std::string(259, 'a') + "\"\n",
                   "", "longer than 259 characters"},
        LocateCase{"an expansion that does not fit",
                   SHELL_FOLDERS + "\"Cache\"=\"/%CORVELLE_TEST_LONG%/" + std::string(20, 'b') + "\"\n", "",
                   "once its environment references are expanded"},
        LocateCase{"a deleted value", SHELL_FOLDERS + "\"Cache\"=-\n", "",
                   "\"Cache\" of HKEY_CURRENT_USER\\Software"},
        LocateCase{"a deleted key",
                   "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer]\n",
                   "", "has no key"},
        LocateCase{"an empty value", SHELL_FOLDERS + "\"Cache\"=\"\"\n", "", "is empty"},
        LocateCase{"a number", SHELL_FOLDERS + "\"Cache\"=dword:00000041\n", "", "holds no text"},
        LocateCase{"a malformed file", SHELL_FOLDERS + "\n\"Cache\"=\"C:\\Temp\"\n", "", "registry.reg:4:"}),
    test::LabelName());

TEST(LocateCacheFolder, ReadsAUtf16File) {
    test::TempDir dir;
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (dir / "config").string());
    test::writeFile(
        dir / "config" / "corvelle" / "registry.reg",
        test::utf16leFile(u"Windows Registry Editor Version 5.00\r\n\r\n"
                          u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                          u"User Shell Folders]\r\n"
                          u"\"Cache\"=\"/home/\u00e5sa/\u30ad\u30e3\u30c3\u30b7\u30e5\"\r\n"));
    const Result<std::string> location = LocateCacheFolder();
    EXPECT_TRUE(location.ok()) << location.reason;
    // The path comes back as UTF-8: U+00E5 takes two bytes and each of the five characters after
    // the next slash takes three.
    EXPECT_EQ(location.value,
              "/home/\xc3\xa5sa/\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x83\xe3\x82\xb7\xe3\x83\xa5/");
}

}  // namespace
}  // namespace corvelle
