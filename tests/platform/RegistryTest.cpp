/*
 * Checks what RegistryKey answers from a registry text file and from its built-in defaults. The
 * fixture points the configuration and cache folders into a temporary folder; the first decides
 * where the file is looked for, the second what the default Cache value is. Two helpers open a
 * key, query it and return plain strings, so most tests only write a file and compare the result.
 * Tests that need a file write it before they open a key, because opening is what reads it.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "tests/support/RootRights.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view TYPED_URLS_KEY = u"Software\\Microsoft\\Internet Explorer\\TypedURLs";

// A registry in a folder of the test's own: XDG_CONFIG_HOME and XDG_CACHE_HOME point into it.
class RegistryTest : public ::testing::Test {
protected:
    // RegistryKey::open takes no path, so these variables must be set before a test body opens a
    // key. Neither folder is created here, which lets a test start without a file.
    RegistryTest() {
        m_environment.set("XDG_CONFIG_HOME", (m_dir / "config").string());
        m_environment.set("XDG_CACHE_HOME", (m_dir / "cache").string());
    }

    fs::path file() const { return m_dir / "config" / "corvelle" / "registry.reg"; }
    void writeRegistry(const std::string& bytes) const { test::writeFile(file(), bytes); }

    // The typed addresses the way the Web flash page reads them: "url1", "url2", ... into 1024 narrow
    // bytes each, stopping at the first value that cannot be read.
    std::vector<std::string> typedUrls() const {
        // An empty list can mean a missing key or a missing url1; the callers cannot tell the two
        // apart.
        std::vector<std::string> urls;
        RegistryKey key;
        if (key.open(TYPED_URLS_KEY) != RegistryStatus::Success) {
            return urls;
        }
        for (int i = 1; i <= 24; ++i) {
            std::array<char, 1024> buffer{};
            // Goes in as the room in the buffer and comes back as the value's size, so it is set
            // afresh for each name. Kept across passes, the length of one address would limit the
            // next.
            auto size = static_cast<uint32_t>(buffer.size());
            if (key.queryValueAnsi("url" + std::to_string(i), nullptr, buffer.data(), &size) !=
                RegistryStatus::Success) {
                break;
            }
            urls.emplace_back(buffer.data());
        }
        key.close();
        return urls;
    }

    // Declared before the environment so that it is destroyed after it: the folder outlives the
    // variables that point into it.
    test::TempDir m_dir;
    test::ScopedEnvironment m_environment;
};

// Opens a new key on each call, so the answer reflects the file and the variables of that moment.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::u16string cacheValue() {
    RegistryKey key;
    EXPECT_EQ(key.open(USER_SHELL_FOLDERS_KEY), RegistryStatus::Success) << key.problem();
    std::array<char16_t, 260> buffer{};
    // Counted in bytes, not in units: 260 units of two bytes make 520.
    uint32_t size = sizeof buffer;
    RegistryType type = RegistryType::None;
    EXPECT_EQ(key.queryValue(u"Cache", &type, buffer.data(), &size), RegistryStatus::Success);
    EXPECT_TRUE(type == RegistryType::String || type == RegistryType::ExpandString);
    return std::u16string(buffer.data());
}

TEST_F(RegistryTest, WithoutAFileTheDefaultsAnswer) {
    EXPECT_EQ(cacheValue(), fs::path(m_dir / "cache").u16string());
    EXPECT_TRUE(typedUrls().empty());
    EXPECT_FALSE(fs::exists(file())) << "reading created the file";
}

TEST_F(RegistryTest, DefaultsFollowTheHomeFolderWhenNoCacheFolderIsSet) {
    // The fixture has set this variable, and it would win over HOME.
    m_environment.unset("XDG_CACHE_HOME");
    m_environment.set("HOME", "/home/corvelle-test");
    EXPECT_EQ(cacheValue(), u"/home/corvelle-test/.cache");
    m_environment.set("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored, as the XDG rules ask
    EXPECT_EQ(cacheValue(), u"/home/corvelle-test/.cache");
}

// The third text has a value named Cache, but under another key, so a lookup by value name alone
// would wrongly give "elsewhere".
TEST_F(RegistryTest, AnEmptyOrSilentFileKeepsTheDefaults) {
    for (const std::string text :
         {"", "Windows Registry Editor Version 5.00\r\n",
          "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Cache\"=\"elsewhere\"\n"}) {
        SCOPED_TRACE(text);
        writeRegistry(text);
        EXPECT_EQ(cacheValue(), fs::path(m_dir / "cache").u16string());
    }
}

TEST_F(RegistryTest, TheFileOverridesTheDefaultsAndIsReadAtEveryOpen) {
    writeRegistry(test::utf16leFile(
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\r\n"
        u"\"Cache\"=\"/c\u00e9\"\r\n"));
    EXPECT_EQ(cacheValue(), u"/c\u00e9");
    // Replaces the UTF-16 file by a UTF-8 one. "URL2" must be found as "url2", and the two bytes
    // of the accented letter must come back unchanged from the narrow query.
    writeRegistry(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]\n"
        "\"url1\"=\"http://example.com/caf\xc3\xa9\"\n"
        "\"URL2\"=\"example.org\"\n"
        "\"url4\"=\"never read: url3 is missing\"\n");
    EXPECT_EQ(typedUrls(), (std::vector<std::string>{"http://example.com/caf\xc3\xa9", "example.org"}));
}

TEST_F(RegistryTest, QueriesFollowTheBufferRules) {
    writeRegistry(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\Software\\Corvelle]\n"
        "\"Text\"=\"abc\"\n"
        "\"Number\"=dword:00000102\n");
    RegistryKey key;
    // The case differs from the file's on purpose: key names are matched without regard to it.
    ASSERT_EQ(key.open(u"software\\CORVELLE"), RegistryStatus::Success);

    uint32_t size = 0;
    // Without a buffer the query succeeds and only reports the size: (3 + 1) units of 2 bytes are
    // 8.
    EXPECT_EQ(key.queryValue(u"Text", nullptr, nullptr, &size), RegistryStatus::Success);
    EXPECT_EQ(size, 8u) << "three units and the terminator";

    // The smallest buffer that will do, 8 bytes with the terminator.
    std::array<char16_t, 4> exact{};
    size = sizeof exact;
    EXPECT_EQ(key.queryValue(u"text", nullptr, exact.data(), &size), RegistryStatus::Success);
    EXPECT_EQ(std::u16string(exact.data()), u"abc");

    // One unit short, 6 bytes. The size still comes back as the 8 needed, so a caller can retry
    // with enough room.
    std::array<char16_t, 3> small{u'x', u'x', u'x'};
    size = sizeof small;
    EXPECT_EQ(key.queryValue(u"Text", nullptr, small.data(), &size), RegistryStatus::MoreData);
    EXPECT_EQ(size, 8u);

    // The narrow query counts narrow bytes, so the same text needs 4 here and not 8.
    std::array<char, 4> narrow{};
    size = narrow.size();
    EXPECT_EQ(key.queryValueAnsi("Text", nullptr, narrow.data(), &size), RegistryStatus::Success);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(narrow.data(), "abc");
    size = 3;
    EXPECT_EQ(key.queryValueAnsi("Text", nullptr, narrow.data(), &size), RegistryStatus::MoreData);

    uint32_t number = 0;
    size = sizeof number;
    RegistryType type = RegistryType::None;
    EXPECT_EQ(key.queryValue(u"Number", &type, &number, &size), RegistryStatus::Success);
    EXPECT_EQ(type, RegistryType::Dword);
    EXPECT_EQ(number, 0x102u);

    // Back to the full room, so that NotFound comes from the name and not from a buffer that is
    // too small.
    size = sizeof exact;
    EXPECT_EQ(key.queryValue(u"Missing", nullptr, exact.data(), &size), RegistryStatus::NotFound);
    key.close();
    EXPECT_EQ(key.queryValue(u"Text", nullptr, exact.data(), &size), RegistryStatus::NotOpen);

    EXPECT_EQ(key.open(u"Software\\Corvelle\\Missing"), RegistryStatus::NotFound);
}

TEST_F(RegistryTest, AFileThatCannotBeUsedIsReportedWithItsPlaceAndReason) {
    struct Case {
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n\"A\"=\"C:\\x\"\n",
         file().string() + ":3: a backslash in quotes"},
        {"not a registry\n", file().string() + ":1: not a registry file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeRegistry(c.bytes);
        RegistryKey key;
        // The bad line belongs to another key than the one opened, yet the open fails: the file is
        // refused as a whole and the defaults do not step in.
        EXPECT_EQ(key.open(USER_SHELL_FOLDERS_KEY), RegistryStatus::BadFile);
        // rfind from position 0 tests for a prefix, so the message may go on after the expected
        // part.
        EXPECT_EQ(key.problem().rfind(c.problem, 0), 0u) << key.problem();
        EXPECT_FALSE(key.isOpen());
    }
    fs::remove(file());
    fs::create_directories(file());
    RegistryKey key;
    EXPECT_EQ(key.open(USER_SHELL_FOLDERS_KEY), RegistryStatus::BadFile);
    EXPECT_NE(key.problem().find("not a regular file"), std::string::npos) << key.problem();
}

TEST_F(RegistryTest, AnUnreadableFileIsReported) {
    writeRegistry("Windows Registry Editor Version 5.00\n");
    // Opens up the folders so that a process without root's rights can reach the file. The loop
    // does not visit the top folder itself, and it touches the file too, so the file's own rights
    // are taken away last.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
        fs::permissions(entry.path(), fs::perms(0755));
    }
    fs::permissions(m_dir.path(), fs::perms(0755));
    fs::permissions(file(), fs::perms::none);
    // Root may read a file whatever its permission bits say, so the open has to run without those
    // rights.
    const auto problem = test::runWithoutRootRights([] {
        RegistryKey key;
        return key.open(USER_SHELL_FOLDERS_KEY) == RegistryStatus::BadFile ? key.problem() : "opened";
    });
    if (!problem) {
        GTEST_SKIP() << "the registry could not be read without root's rights";
    }
    EXPECT_EQ(*problem, file().string() + ": cannot open the file: Permission denied");
}

}  // namespace
}  // namespace corvelle
