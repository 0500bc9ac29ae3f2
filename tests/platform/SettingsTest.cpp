// The program's settings file: read, written only when a value changed, never at the cost of what the user
// wrote in it.
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Settings.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// The time of the last change in nanoseconds, 2 s and 5 ns giving 2000000005, so that two writes
// within one second can still be told apart.
long long modified(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
}

class SettingsFile : public ::testing::Test {
protected:
    // Settings is built without a path and finds its file through this variable, so it must be set
    // before a test makes one.
    void SetUp() override { environment.set("XDG_CONFIG_HOME", (folder / "config").string()); }
    fs::path file() const { return folder / "config/corvelle/settings.ini"; }

    test::TempDir folder;
    test::ScopedEnvironment environment;
};

TEST_F(SettingsFile, LiesInTheConfigurationFolder) {
    EXPECT_EQ(Settings::defaultFile(), file());
    // Without the variable the folder falls back to .config under HOME.
    environment.unset("XDG_CONFIG_HOME");
    environment.set("HOME", "/home/someone");
    EXPECT_EQ(Settings::defaultFile(), fs::path("/home/someone/.config/corvelle/settings.ini"));
}

TEST_F(SettingsFile, ReadsBooleansInAnyOfTheirSpellings) {
    test::writeFile(file(),
                    "; the user's own words\n[History]\nReadBrowsers = No\nA=on\nB=TRUE\nC=0\nD=1\n"
                    "E=yes\nF=off\nG=maybe\nH=\n[other]\nA=false\n");
    // Capturing starts before the object is made, so a note is caught whether reading the file or
    // asking for a value prints it.
    testing::internal::CaptureStderr();
    const Settings settings;
    // Where the file holds a usable value, the fallback is its opposite, so a key that was not
    // found would show. G and H hold none, and there the fallback must come back; G is asked with
    // both fallbacks to prove it.
    const struct {
        const char* key;
        bool fallback;
        bool value;
    } cases[] = {{"readbrowsers", true, false},
                 {"A", false, true},
                 {"B", false, true},
                 {"C", true, false},
                 {"D", false, true},
                 {"E", false, true},
                 {"F", true, false},
                 {"G", true, true},
                 {"G", false, false},
                 {"H", true, true},
                 {"missing", true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(settings.getBool("history", c.key, c.fallback), c.value) << c.key;
    }
    // The same key name stands in two sections with different values: on in [History], false in
    // [other].
    EXPECT_FALSE(settings.getBool("Other", "a", true));
    EXPECT_FALSE(settings.getBool("Absent", "A", false));
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find(file().string() + ": [history] G=maybe is neither true nor false; taken as true\n"),
              std::string::npos)
        << notes;
}

TEST_F(SettingsFile, IsWrittenOnlyWhenAValueChanges) {
    {
        // Each block makes its own object, so every step starts from what the file holds and not
        // from values left in memory.
        Settings settings;
        settings.setBool("History", "ReadBrowsers", true);
        EXPECT_TRUE(settings.save());
    }
    EXPECT_EQ(test::readFile(file()), "[History]\nReadBrowsers=true\n");
    const long long written = modified(file());
    {
        Settings settings;
        // Other case, same value: this counts as no change, so save reports success and leaves the
        // file's time alone.
        settings.setBool("history", "readbrowsers", true);
        EXPECT_TRUE(settings.save());
    }
    EXPECT_EQ(modified(file()), written);
    {
        Settings settings;
        // Window is set first but lands after the section already in the file. The changed key
        // keeps the spelling the file had, not the lower case used here.
        settings.setBool("Window", "Remember", false);
        settings.setBool("history", "readbrowsers", false);
        EXPECT_TRUE(settings.save());
    }
    EXPECT_EQ(test::readFile(file()), "[History]\nReadBrowsers=false\n\n[Window]\nRemember=false\n");
    EXPECT_FALSE(Settings().getBool("History", "ReadBrowsers", true));
}

TEST_F(SettingsFile, NothingIsWrittenWhenNothingChanged) {
    Settings settings;
    EXPECT_TRUE(settings.save());
    // The folder is checked rather than the file: a save with nothing to write must not even
    // create the place for it.
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

// A file the program cannot read whole is the user's: its values count as far as they go, and it is
// never written over.
TEST_F(SettingsFile, ThatCannotBeReadWholeIsLeftAsItIs) {
    const struct {
        const char* label;
        std::string text;
        const char* note;
    } cases[] = {
        {"a line that is no setting", "[History]\nReadBrowsers=false\nthis line is no setting\n",
         ":3: not a setting"},
        {"a zero byte", std::string("[History]\nReadBrowsers=false\n\0more\n", 35), ":3: not a setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::writeFile(file(), c.text);
        testing::internal::CaptureStderr();
        Settings settings;
        // The fallback is true, so false proves that the value before the bad line was taken.
        EXPECT_FALSE(settings.getBool("History", "ReadBrowsers", true));
        // A real change, so that save has something to write and its refusal is not just the case
        // of nothing changed.
        settings.setBool("Window", "Remember", true);
        EXPECT_FALSE(settings.save());
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
        EXPECT_NE(notes.find("the settings are not saved"), std::string::npos) << notes;
        EXPECT_EQ(test::readFile(file()), c.text);
    }
    fs::remove(file());
    // A folder in the file's place gives no values at all, so the fallback answers, and save must
    // leave the folder standing.
    fs::create_directories(file());
    testing::internal::CaptureStderr();
    Settings folderInstead;
    EXPECT_TRUE(folderInstead.getBool("History", "ReadBrowsers", true));
    folderInstead.setBool("History", "ReadBrowsers", false);
    EXPECT_FALSE(folderInstead.save());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsFile, ThatCannotBeWrittenIsTold) {
    // With a plain file named corvelle, settings.ini cannot exist below it nor be created, so the
    // failure comes at save.
    test::writeFile(folder / "config/corvelle", "a file where the folder should be");
    testing::internal::CaptureStderr();
    Settings settings;
    settings.setBool("History", "ReadBrowsers", false);
    EXPECT_FALSE(settings.save());
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("the settings are not saved: "), std::string::npos) << notes;
}

}  // namespace
}  // namespace corvelle
