// The program's start-up routine, run in the test's process: the main window it shows, and how it ends.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CaptionBanner.h"
#include "app/PageHostDlg.h"
#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/TreeCtrl.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "startup/CorvelleApp.h"
#include "tests/history/BrowserHome.h"
#include "tests/pages/WebSite.h"
#include "tests/skin/FrameTheme.h"
#include "tests/skin/SkinFiles.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using namespace std::chrono_literals;

// Records the messages shown instead of showing them.
class RecordingDialogs final : public Dialogs {
public:
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString existingFolder(QWidget*, const QString&) override { return folderAnswer; }
    // Returns at once, so no message box can hold up a test with a modal loop that nobody ends.
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        shown.push_back({parent, text, caption, icon});
    }

    // One call of message(). The parent is not owned and may be gone once the program has
    // returned, so it must not be followed then.
    struct Shown {
        QWidget* parent;
        QString text;
        QString caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    QString folderAnswer;  // empty: the chooser is cancelled
};

// Runs the whole program inside the test's process, in a fresh home folder and with the dialogs
// replaced. A test hands runProgram a step that works on the live window, then checks exitStatus
// after it has returned.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty configuration and cache: no typed addresses, an empty cache folder.
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::setenv("HOME", (home / "home").c_str(), 1);
        // The program gets the address of a member of this fixture, so TearDown has to take it
        // back before the fixture is destroyed.
        setDialogs(&recorded);
    }
    void TearDown() override { setDialogs(nullptr); }

    // Runs the program; while its main window is up, step runs once (it must close the window).
    // Returns how long the program took from the end of the step to its return.
    std::chrono::steady_clock::duration runProgram(const std::function<void(CPageHostDlg&)>& step,
                                                   const QString& themeFile = QString(),
                                                   bool browserHistory = true) {
        // Stays at the clock's epoch if the step never runs; the returned duration then means
        // nothing, and the check of ran reports the failure.
        std::chrono::steady_clock::time_point stepped;
        bool ran = false;
        // InitInstance does not return while the window is up, so the step has to be called from
        // inside its event loop; this timer does that.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The main window is looked for as the active modal widget. While there is none, or
            // another dialog is in front, the cast gives null and the next tick tries again.
            auto* host = qobject_cast<CPageHostDlg*>(QApplication::activeModalWidget());
            if (ran || host == nullptr || host->currentPageIndex() != 0) {
                return;
            }
            // The preview's web view comes right after the window's first frame, and starts the web engine.
            auto* webPage = host->findChild<CWebFlashDlg*>();
            if (webPage == nullptr || webPage->GetDlgItem(IDC_PREVIEW) == nullptr) {
                return;
            }
            // Set before the step, not after it: a step that waits with qWaitFor runs the event
            // loop, the timer fires again in there, and the step would be entered a second time.
            ran = true;
            step(*host);
            stepped = std::chrono::steady_clock::now();
        });
        poll.start(20);
        CCorvelleApp app(themeFile, browserHistory);
        // Blocks until the main window has closed. False is the expected result even for a good
        // run; how the program ended is told by ExitStatus.
        EXPECT_FALSE(app.InitInstance());
        exitStatus = app.ExitStatus();
        EXPECT_TRUE(ran) << "the main window never came up";
        return std::chrono::steady_clock::now() - stepped;
    }

    test::TempDir home;
    RecordingDialogs recorded;
    // Not a status the tests expect, so it cannot pass for the result of a run.
    int exitStatus = -1;
};

TEST_F(Startup, ShowsTheTwoPagesUnderTheProgramsName) {
    runProgram([&](CPageHostDlg& host) {
        EXPECT_EQ(host.windowTitle(), QStringLiteral("Corvelle"));
        auto* tree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        const HTREEITEM first = tree->GetRootItem();
        const HTREEITEM second = tree->GetNextSiblingItem(first);
        EXPECT_EQ(tree->GetItemText(first), QStringLiteral("Web flash"));
        EXPECT_EQ(tree->GetItemText(second), QStringLiteral("Local flash"));
        // No third item follows, so the tree's top level has exactly these two pages.
        EXPECT_EQ(tree->GetNextSiblingItem(second), HTREEITEM{});
        EXPECT_EQ(tree->GetSelectedItem(), first);

        auto* banner = host.GetDlgItem<CCaptionBanner>(IDC_CAPTION_BANNER);
        EXPECT_EQ(banner->GetWindowText(), QStringLiteral("Web flash"));
        EXPECT_EQ(banner->fixedText(), QStringLiteral("Corvelle"));
        auto* webPage = host.findChild<CWebFlashDlg*>();
        ASSERT_NE(webPage, nullptr);
        EXPECT_TRUE(webPage->isVisible());
        EXPECT_EQ(webPage->geometry(), host.pageArea());

        // Escape does not close the program; closing the window does.
        QTest::keyClick(&host, Qt::Key_Escape);
        EXPECT_TRUE(host.isVisible());
        host.close();
    });
}

// Themes given with --theme, an intact one and broken ones: the program starts, shows a usable window,
// skinned where the theme allows, and ends when the window is closed (from its close button where it has
// one).
// The address box lists what the user typed in Firefox (two profiles, one with rows only in its log) and
// Chromium, unless told not to; the browsers' files keep their contents and times, and no copy is left.
TEST_F(Startup, ListsTheBrowsersTypedAddressesAndLeavesTheirFilesAlone) {
    test::BrowserHome browsers;
    browsers.firefoxProfile(".mozilla/firefox", "abcd.default-release", "default-release");
    browsers.firefoxProfile(".mozilla/firefox", "efgh.work", "unmerged");
    browsers.profilesIni(".mozilla/firefox", test::oneProfileIni("abcd.default-release") +
                                                 "[Profile1]\nName=work\nIsRelative=1\nPath=efgh.work\n");
    browsers.chromiumProfile(".config/chromium", "Default", "Default");
    // Taken before the first run and compared after the second, so it covers the run that reads
    // the histories as well as the one that must not.
    const test::FolderSnapshot before = test::FolderSnapshot::of(browsers.home());
    for (const bool allowed : {true, false}) {
        std::vector<QString> entries;
        runProgram(
            [&](CPageHostDlg& host) {
                auto* webPage = host.findChild<CWebFlashDlg*>();
                ASSERT_NE(webPage, nullptr);
                // The history may still be read when the window is up; entries collected before it
                // is finished would be an incomplete list.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !webPage->isReadingBrowserHistory(); }, 20000));
                auto* combo = webPage->GetDlgItem<CComboBox>(IDC_ADDRESS);
                for (int index = 0; index < combo->GetCount(); ++index) {
                    entries.push_back(combo->GetLBText(index));
                }
                host.close();
            },
            QString(), allowed);
        if (allowed) {
            // Stops the test on a wrong count, since the indexes below would otherwise reach past
            // the end of a shorter list.
            ASSERT_EQ(entries.size(), 11u);
            EXPECT_EQ(entries[0], QStringLiteral("http://127.0.0.1:8732/index.html"));
            EXPECT_EQ(entries[2], QStringLiteral("example.org/games/"));
            EXPECT_EQ(entries[6], QStringLiteral("https://unmerged2.example/"));
        } else {
            EXPECT_TRUE(entries.empty());
        }
    }
    EXPECT_TRUE(test::FolderSnapshot::of(browsers.home()) == before);
    EXPECT_TRUE(std::filesystem::is_empty(browsers.runtime()));
}

// Each row damages its own copy of an intact theme and says which parts must still load. Frame and
// buttons stand apart: without left.bmp the frame is lost but the buttons stay skinned, without
// theme.ini both are lost.
TEST_F(Startup, RunsWithTheGivenThemeAndEndsWhenClosed) {
    // The last two values are the ends of a 32-bit int, where adding or negating can overflow.
    // Both "huge" rows use these lines: by themselves they leave the frame loadable, while the row
    // that adds a huge ButtonCount and [Buttons] sizes expects no frame.
    const std::string frameOnly = "TopTopHeight=99999999\nXCoord=-2147483648\nTextShift=2147483647\n";
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> breakTheme;
        bool frame;
        bool buttons;
    } cases[] = {
        {"intact", [](const auto&) {}, true, true},
        {"missing file", [](const auto& folder) { std::filesystem::remove(folder / "theme.ini"); }, false,
         false},
        {"missing image", [](const auto& folder) { std::filesystem::remove(folder / "left.bmp"); }, false,
         true},
        {"truncated image",
         [](const auto& folder) {
             // Keeps the first half of the bytes, so the image is there and begins properly but
             // ends too early.
             const std::string bytes = test::readFile(folder / "top.bmp");
             test::writeFile(folder / "top.bmp", bytes.substr(0, bytes.size() / 2));
         },
         false, true},
        {"garbage",
         [](const auto& folder) { test::writeFile(folder / "theme.ini", "\x01\xff[[[=\n\0zz=\x80"); }, false,
         false},
        {"no frames per button",
         [](const auto& folder) {
             // The new lines go in front of the theme's own text, which stays complete. The old
             // text is read as an argument, thus before writeFile replaces the file.
             test::writeFile(folder / "theme.ini",
                             "[Personality]\nButtonImgCount=0\n" + test::readFile(folder / "theme.ini"));
         },
         false, true},
        {"huge values",
         [&](const auto& folder) {
             test::writeFile(folder / "theme.ini",
                             "[Personality]\nButtonCount=2000000000\n" + frameOnly +
                                 "[Buttons]\nTopHeight=2147483647\nLeftWidth=-2147483648\n" +
                                 test::readFile(folder / "theme.ini"));
         },
         false, true},
        {"huge coordinates",
         [&](const auto& folder) {
             test::writeFile(folder / "theme.ini", "[Personality]\n" + frameOnly +
                                                       "[Button0]\nXCoord=999999999\n" +
                                                       test::readFile(folder / "theme.ini"));
         },
         true, true},
    };
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        // A folder for each row, so the damage of one does not carry over to the next.
        const std::filesystem::path folder = home / broken.name;
        const QString theme = test::writeFrameTheme(folder);
        broken.breakTheme(folder);
        // Clears the 0 that the row before left behind.
        exitStatus = -1;
        runProgram(
            [&](CPageHostDlg& host) {
                EXPECT_EQ(host.frameSkin().loaded, broken.frame);
                // Without a skinned frame the window must keep the window system's, or the user
                // could neither move nor close it by a caption.
                EXPECT_EQ(host.windowFlags().testFlag(Qt::FramelessWindowHint), broken.frame);
                EXPECT_EQ(host.pushButtonSkin().loaded, broken.buttons);
                auto* webPage = host.findChild<CWebFlashDlg*>();
                ASSERT_NE(webPage, nullptr);
                EXPECT_TRUE(webPage->isVisible());
                auto* go = webPage->GetDlgItem<QPushButton>(IDC_GO);
                // Grabbing a widget paints it, so the drawing code really runs with the damaged
                // theme's values.
                EXPECT_FALSE(go->grab().isNull());
                EXPECT_FALSE(host.grab().isNull());
                // Closed from its own close button where it has one in the window.
                const std::optional<SkinRect> close = host.frameSkin().CaptionButtonRect(ACTION_CLOSE);
                const QRect place =
                    close ? QRect(close->left, close->top, close->width(), close->height()) : QRect();
                // A close button that is absent gives an empty rectangle, which no rectangle
                // contains, and a huge coordinate can put a button outside the window, where a
                // click cannot hit it. Both cases close the window directly.
                if (broken.frame && host.rect().contains(place)) {
                    QTest::mouseClick(&host, Qt::LeftButton, {}, place.center());
                } else {
                    host.close();
                }
            },
            theme);
        EXPECT_EQ(exitStatus, 0);
    }
}

TEST_F(Startup, ClosingDuringAScanEndsTheProgramPromptly) {
    // Promises 100000 bytes and sends the 6 of "<html>", so the scan keeps waiting for the other
    // 99994. The 60 seconds of silence are far longer than the limits below, so a prompt end
    // cannot come from the server finishing.
    test::RawServer stalled([](test::RawConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<html>");
        connection.idle(60s);
    });
    const auto afterClose = runProgram([&](CPageHostDlg& host) {
        auto* webPage = host.findChild<CWebFlashDlg*>();
        ASSERT_NE(webPage, nullptr);
        auto* address = webPage->GetDlgItem<CComboBox>(IDC_ADDRESS);
        auto* go = webPage->GetDlgItem<QPushButton>(IDC_GO);
        address->setEditText(QString::fromStdString(stalled.url("/index.html")));
        QTest::mouseClick(go, Qt::LeftButton);
        // Closes only once the request has reached the server and the button is disabled; any
        // earlier, the window might close with no scan under way.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stalled.requestsReceived() == 1 && !go->isEnabled(); }, 5000));
        host.close();
    });
    stalled.stop();
    EXPECT_LT(afterClose, 3s);
    EXPECT_EQ(exitStatus, 0);
}

// A request to end the program (the session ends, the terminal goes) while movies arrive ends it as
// closing the window does: the transfer is cancelled and its temporary file removed, within a second.
TEST_F(Startup, ATerminationSignalDuringSaveAllCleansUpAndEnds) {
    // The step never closes the window here: the signal alone has to end the program, once for
    // each of the two numbers.
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        test::WebSite site;
        // 8 MiB sent slowly, so that the movie is still arriving when the signal comes.
        site.add("/site/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), test::WebSite::Serve::Slowly);
        site.add("/site/index.html", test::moviePage({"slow.swf"}));
        const std::filesystem::path folder = home / ("saved-" + std::to_string(number));
        std::filesystem::create_directories(folder);
        // The answer to the folder chooser that Save All opens; left empty, the chooser would
        // count as cancelled and nothing would be saved.
        recorded.folderAnswer = QString::fromStdString(folder.string());
        std::chrono::steady_clock::time_point raised;
        const auto afterStep = runProgram([&](CPageHostDlg& host) {
            auto* webPage = host.findChild<CWebFlashDlg*>();
            ASSERT_NE(webPage, nullptr);
            webPage->GetDlgItem<CComboBox>(IDC_ADDRESS)
                ->setEditText(QString::fromStdString(site.url("/site/index.html")));
            QTest::mouseClick(webPage->GetDlgItem<QPushButton>(IDC_GO), Qt::LeftButton);
            // The movie has to be found by the scan before Save All has something to save.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !webPage->isScanning(); }, 20000));
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                // The first name in the folder shows that the movie has begun to arrive. The epoch
                // in raised means "not yet", which keeps later ticks from sending the signal
                // again.
                if (raised == std::chrono::steady_clock::time_point() && !test::namesIn(folder).empty()) {
                    raised = std::chrono::steady_clock::now();
                    ::raise(number);
                }
            });
            poll.start(5);
            // The timer above lives only until the step ends, so the signal has to be raised while
            // this click is still being handled.
            QTest::mouseClick(webPage->GetDlgItem<QPushButton>(IDC_WEB_SAVE_ALL), Qt::LeftButton);
        });
        ASSERT_NE(raised, std::chrono::steady_clock::time_point()) << "the movie never began to arrive";
        // The time since the signal includes afterStep, the program's way from the end of the step
        // to its return, so that is added to the limit. If the step ends 0.3 s after the signal
        // and the return takes 2 s more, about 2.3 s is compared with 3 s.
        EXPECT_LT(std::chrono::steady_clock::now() - raised, 1s + afterStep);
        // 143 for SIGTERM (15) and 129 for SIGHUP (1), so the status tells which signal ended the
        // program.
        EXPECT_EQ(exitStatus, 128 + number);
        EXPECT_TRUE(test::namesIn(folder).empty()) << "a temporary file stayed";
    }
}

}  // namespace
}  // namespace corvelle
