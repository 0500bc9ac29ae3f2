// The address box lists the registry file's typed addresses and those typed in the browsers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "controls/ComboBox.h"
#include "pages/TypedUrlBox.h"
#include "platform/Settings.h"
#include "tests/history/BrowserHome.h"
#include "tests/pages/WebFlashPageFixture.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::FolderSnapshot;

// An upper limit only: the waits end as soon as the reading has finished.
constexpr int HISTORY_TIMEOUT_MS = 20000;

// Keeps the order of the box, so comparing the result checks the order as well as the contents.
std::vector<std::string> entriesOf(const CComboBox& combo) {
    std::vector<std::string> entries;
    for (int index = 0; index < combo.GetCount(); ++index) {
        entries.push_back(combo.GetLBText(index).toStdString());
    }
    return entries;
}

// The page in the main window over a home folder with a Firefox profile; the registry file and the
// settings lie in the page's configuration folder.
class AddressBox : public test::WebFlashPage {
protected:
    // The base class points HOME at a folder of its own, so HOME is set again after its SetUp; the
    // other way round the browser profile would not be found.
    void SetUp() override {
        WebFlashPage::SetUp();
        environment.set("HOME", browsers.home().string());
        browsers.firefoxProfile(".mozilla/firefox", "abcd.default-release", profile);
        browsers.profilesIni(".mozilla/firefox", test::oneProfileIni("abcd.default-release"));
    }

    // Values are numbered from 1: the first address becomes "url1"="mine.example/games/". Nothing
    // is escaped, so the addresses must hold no quotes or backslashes.
    void registry(const std::vector<std::string>& urls) {
        std::string text =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]\n";
        for (size_t index = 0; index < urls.size(); ++index) {
            text += "\"url" + std::to_string(index + 1) + "\"=\"" + urls[index] + "\"\n";
        }
        test::writeFile(home / "config/corvelle/registry.reg", text);
    }

    // Runs the window until the box has what the browsers' history gave it.
    std::vector<std::string> entriesOnceRead(std::string* shown = nullptr) {
        // The entries are copied while the window is still up, because run closes it after the
        // script. If the script never starts, the result stays empty.
        std::vector<std::string> entries;
        run([&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page.isReadingBrowserHistory(); }, HISTORY_TIMEOUT_MS));
            entries = entriesOf(*combo());
            if (shown != nullptr) {
                *shown = combo()->currentText().toStdString();
            }
        });
        return entries;
    }

    // SetUp reads this, so a derived fixture has to change it in its constructor; the test body
    // would be too late.
    std::string profile = "default-release";
    test::BrowserHome browsers;
};

TEST_F(AddressBox, ListsTheRegistryFilesAddressesThenTheBrowsersNewestFirst) {
    registry({"mine.example/games/", "http://twice.example/", "mine.example/games/"});
    const FolderSnapshot before = FolderSnapshot::of(browsers.home());
    std::string shown;
    // The repeated own address appears once. Four browser addresses follow, against five without a
    // registry file, because one of those is already among the user's own.
    EXPECT_EQ(entriesOnceRead(&shown),
              (std::vector<std::string>{"mine.example/games/", "http://twice.example/", "example.org/games/",
                                        "https://secure.example.org/", "https://both.example/arcade/",
                                        "https://old.example/flash/"}));
    EXPECT_EQ(shown, "mine.example/games/");
    // Reading must leave the browsers' home as it was and no file behind in the runtime folder.
    EXPECT_TRUE(FolderSnapshot::of(browsers.home()) == before);
    EXPECT_TRUE(fs::is_empty(browsers.runtime()));
}

TEST_F(AddressBox, WithoutARegistryFileShowsTheNewestBrowserAddress) {
    std::string shown;
    EXPECT_EQ(entriesOnceRead(&shown).size(), 5u);
    EXPECT_EQ(shown, "example.org/games/");
}

class ManyAddresses : public AddressBox {
protected:
    ManyAddresses() { profile = "many"; }
};

TEST_F(ManyAddresses, FillTheBoxUpToTwentyFive) {
    std::vector<std::string> own;
    // 24 own addresses leave one place of the 25, which goes to the first browser address.
    // Comparing whole lists also proves that nothing comes after it.
    for (int number = 1; number <= 24; ++number) {
        own.push_back("site" + std::to_string(number) + ".example/");
    }
    registry(own);
    std::vector<std::string> expected = own;
    expected.push_back("https://many01.example/");
    EXPECT_EQ(entriesOnceRead(), expected);
}

TEST_F(AddressBox, ListsNoBrowserAddressWhenTurnedOff) {
    registry({"mine.example/games/"});
    {
        // The page already exists as a fixture member, so this passes only if the setting takes
        // effect after construction. It is saved before the window runs.
        Settings settings;
        settings.setBool("History", "ReadBrowsers", false);
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(entriesOnceRead(), std::vector<std::string>{"mine.example/games/"});
}

TEST_F(AddressBox, ListsNoBrowserAddressWhenTheProgramIsToldSo) {
    registry({"mine.example/games/"});
    // Has to come before entriesOnceRead, which runs the window and waits for any reading to end.
    page.SetBrowserHistoryAllowed(false);
    EXPECT_EQ(entriesOnceRead(), std::vector<std::string>{"mine.example/games/"});
}

// What the user typed before the browsers' addresses came stays in the edit field.
TEST(TypedUrlBox, KeepsWhatTheUserTypedMeanwhile) {
    test::BrowserHome browsers;
    browsers.firefoxProfile(".mozilla/firefox", "p", "default-release");
    browsers.profilesIni(".mozilla/firefox", test::oneProfileIni("p"));
    CComboBox combo(true);
    TypedUrlBox box(combo);
    box.showRegistryUrls({});
    // Typed before the reading is even started, so the text is certain to be there when the
    // addresses arrive.
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("my.example"));
    box.readBrowsers(UserFolders::current());
    // The call returns with the reading still under way; the addresses come in while the wait
    // below runs the event loop.
    EXPECT_TRUE(box.isReading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.isReading(); }, HISTORY_TIMEOUT_MS));
    EXPECT_EQ(entriesOf(combo).size(), 5u);
    EXPECT_EQ(combo.currentText(), QStringLiteral("my.example"));
    // No entry is selected: filling the list must neither pick one nor replace the typed text.
    EXPECT_EQ(combo.GetCurSel(), -1);
}

}  // namespace
}  // namespace corvelle
