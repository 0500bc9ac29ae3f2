// corvelle-cli history, run as a user runs it, over a home folder with browser profiles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/history/BrowserHome.h"
#include "tests/support/Process.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::BrowserHome;
using test::FolderSnapshot;

test::ProcessResult history(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv{test::programPath("corvelle-cli"), "history"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::runProcess(argv);
}

class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        home.firefoxProfile(".mozilla/firefox", "abcd.default-release", "default-release");
        home.profilesIni(".mozilla/firefox", test::oneProfileIni("abcd.default-release"));
        test::writeFile(registry(),
                        "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]\n"
                        "\"url1\"=\"mine.example/games/\"\n"
                        "\"url2\"=\"http://twice.example/\"\n");
    }

    fs::path registry() const { return home.home() / ".config/corvelle/registry.reg"; }
    fs::path places() const { return home.home() / ".mozilla/firefox/abcd.default-release/places.sqlite"; }

    BrowserHome home;
};

// The registry file's addresses first, as the user's own, then the browser's newest first; an address in
// both is listed once, where the registry file has it.
TEST_F(HistoryCommand, ListsTheRegistryFilesAddressesThenTheBrowsers) {
    const test::ProcessResult run = history();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string source = places().string();
    EXPECT_EQ(run.out, "mine.example/games/\t\t" + registry().string() + "\n" +                     //
                           "http://twice.example/\t\t" + registry().string() + "\n" +               //
                           "example.org/games/\t2024-01-01T11:59:00Z\t" + source + "\n" +           //
                           "https://secure.example.org/\t2024-01-01T11:58:00Z\t" + source + "\n" +  //
                           "https://both.example/arcade/\t2024-01-01T11:56:00Z\t" + source + "\n" +
                           "https://old.example/flash/\t2024-01-01T02:00:00Z\t" + source + "\n");
    EXPECT_TRUE(fs::is_empty(home.runtime()));
}

TEST_F(HistoryCommand, EndsEveryFieldWithAZeroByteWhenAsked) {
    const test::ProcessResult run = history({"-z"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\0', run.out.find('\0') + 1) + 1),
              std::string("mine.example/games/\0\0", 21));
}

TEST_F(HistoryCommand, ReadsNoBrowserWhenTheSettingsSaySo) {
    test::writeFile(home.home() / ".config/corvelle/settings.ini", "[history]\nreadbrowsers = False\n");
    const FolderSnapshot before = FolderSnapshot::of(home.home());
    const test::ProcessResult run = history();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "mine.example/games/\t\t" + registry().string() + "\nhttp://twice.example/\t\t" +
                           registry().string() + "\n");
    EXPECT_TRUE(FolderSnapshot::of(home.home()) == before);
}

TEST_F(HistoryCommand, NotesADatabasePassedOverAndListsTheRest) {
    home.chromiumProfile(".config/chromium", "Default", "");
    test::writeFile(home.home() / ".config/chromium/Default/History", std::string(8192, 'x'));
    test::writeFile(home.home() / ".config/corvelle/settings.ini", "[History]\nReadBrowsers=perhaps\n");
    const test::ProcessResult run = history();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "corvelle-cli: " + (home.home() / ".config/corvelle/settings.ini").string() +
                           ": [History] ReadBrowsers=perhaps is neither true nor false; taken as true\n"
                           "corvelle-cli: passed over Chromium history " +
                           (home.home() / ".config/chromium/Default/History").string() +
                           ": the database is damaged (file is not a database)\n");
    EXPECT_NE(run.out.find("https://old.example/flash/"), std::string::npos);
}

TEST_F(HistoryCommand, HelpSaysHowToTurnTheBrowsersOff) {
    const test::ProcessResult run = test::runProcess({test::programPath("corvelle-cli"), "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("\n  history  "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[History]\n  ReadBrowsers=false"), std::string::npos);
    EXPECT_EQ(history({"extra"}).exitCode, 64);
}

}  // namespace
}  // namespace corvelle
