// The Web flash page while it is busy: saves that meet the window closing, scans that change the rows
// under a click or a save, scans that fail, and the page's real dialogs.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>

#include "flash/FoundFlashSet.h"
#include "tests/pages/WebFlashPageFixture.h"
#include "tests/support/CaseNames.h"
#include "tests/support/WebViewScripts.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Serve = test::WebSite::Serve;
using test::localName;
using test::namesIn;
using test::PLAYER_TIMEOUT_MS;
using test::qs;
using test::Rows;
using test::SCAN_TIMEOUT_MS;
using test::WebFlashPage;

QString rowToolTip(const CListCtrl& list, int row) {
    return list.model()->data(list.model()->index(row, 1), Qt::ToolTipRole).toString();
}

// Once the real Save dialog is up: its folder set, a name typed and Enter pressed, as a user does; typed
// tells the keys were sent. Should they not reach it, the dialog goes after ten seconds rather than hold
// the test for ever.
void typeIntoTheSaveDialog(const fs::path& folder, const QString& fileName, bool& typed) {
    QTimer::singleShot(0, qApp, [folder, fileName, &typed] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        dialog->setDirectory(qs(localName(folder)));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, fileName);
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
        QTimer::singleShot(10000, dialog, [dialog] { dialog->reject(); });
    });
}

// The Save dialog is Qt's own here, answered with the keys a user presses: a name, then Enter.
TEST_F(WebFlashPage, SaveTakesANameTypedIntoTheRealDialog) {
    setDialogs(nullptr);
    run([&] {
        scanMovies({{"movies/tiger.swf", Serve::Whole}});
        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        selectRow(0);
        bool typed = false;
        typeIntoTheSaveDialog(folder, QStringLiteral("tiger"), typed);
        click(IDC_WEB_SAVE);
        ASSERT_TRUE(typed);
        EXPECT_EQ(test::readFile(folder / "tiger.SWF"), test::movieBytes("movies/tiger.swf"));
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"tiger.SWF"});
    });
}

// With Qt's own dialogs: a name typed into the Save dialog for a movie the site does not have, and the
// message box that follows names the file the user chose, not the address's file name.
TEST_F(WebFlashPage, TheRealFailureBoxNamesTheFileTypedIntoTheRealDialog) {
    setDialogs(nullptr);
    run([&] {
        scanMovies({{"movies/gone.swf", Serve::NotFound}});
        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        selectRow(0);
        QString boxText;
        bool typed = false;
        typeIntoTheSaveDialog(folder, QStringLiteral("my copy"), typed);
        // The box comes once the dialog has gone and the movie was refused; it is answered with Enter.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                answer.stop();
                boxText = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        answer.start(20);
        click(IDC_WEB_SAVE);
        answer.stop();
        EXPECT_TRUE(
            boxText.startsWith(qs(localName(folder / "my copy.SWF")) + QStringLiteral(" was not saved.")))
            << boxText.toStdString();
        EXPECT_TRUE(boxText.contains(QStringLiteral("HTTP 404"))) << boxText.toStdString();
        EXPECT_TRUE(namesIn(folder).empty());
    });
}

// Closing the window while a movie arrives ends the program's run within a second: the transfer is
// cancelled, its temporary file removed, and no window shows afterwards.
TEST_F(WebFlashPage, ClosingTheWindowCancelsASaveUnderWay) {
    for (const int button : {IDC_WEB_SAVE, IDC_WEB_SAVE_ALL}) {
        SCOPED_TRACE(button == IDC_WEB_SAVE ? "Save" : "Save All");
        CWebFlashDlg busyPage;
        CPageHostDlg busyHost;
        ASSERT_TRUE(busyHost.RegisterPage(busyPage, QStringLiteral("Web flash")));
        site.add("/site/movies/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), Serve::Slowly);
        site.add("/site/index.html", test::moviePage({"movies/slow.swf"}));
        const fs::path folder = home / (button == IDC_WEB_SAVE ? "one" : "all");
        fs::create_directories(folder);
        if (button == IDC_WEB_SAVE) {
            answers.saveAnswers.push_back(qs(localName(folder / "slow.swf")));
        } else {
            answers.folderAnswers.push_back(qs(localName(folder)));
        }

        std::chrono::steady_clock::time_point closed;
        QTimer::singleShot(0, &busyHost, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&busyHost));
            auto* combo = busyPage.GetDlgItem<CComboBox>(IDC_ADDRESS);
            QTest::keyClicks(combo->lineEdit(), qs(site.typed("/site/index.html")));
            QTest::mouseClick(busyPage.GetDlgItem<QPushButton>(IDC_GO), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !busyPage.isScanning(); }, SCAN_TIMEOUT_MS));
            QCoreApplication::processEvents();
            busyPage.GetDlgItem<CListCtrl>(IDC_WEB_LIST)->selectRow(0);
            // Close as soon as bytes are arriving, before the progress window has shown.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                const auto parts = namesIn(folder);
                if (!parts.empty() && closed == std::chrono::steady_clock::time_point()) {
                    closed = std::chrono::steady_clock::now();
                    busyHost.close();
                }
            });
            poll.start(5);
            QTest::mouseClick(busyPage.GetDlgItem<QPushButton>(button), Qt::LeftButton);
        });
        busyHost.DoModal();
        const auto ended = std::chrono::steady_clock::now();
        ASSERT_NE(closed, std::chrono::steady_clock::time_point()) << "the movie never began to arrive";
        EXPECT_LT(ended - closed, 1s);
        EXPECT_TRUE(namesIn(folder).empty()) << "a temporary file stayed";
        QTest::qWait(300);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(window->isVisible()) << window->metaObject()->className() << " showed afterwards";
        }
        EXPECT_TRUE(answers.messages.empty());
    }
}

// Escape in the progress window is its Cancel: the movie under way is not saved, nothing is told.
TEST_F(WebFlashPage, EscapeInTheProgressWindowCancelsSaveAll) {
    run([&] {
        site.add("/site/movies/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), Serve::Slowly);
        site.add("/site/index.html", test::moviePage({"movies/slow.swf"}));
        scan(site.typed("/site/index.html"));
        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.folderAnswers.push_back(qs(localName(folder)));
        bool pressed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* progress = page.findChild<QProgressDialog*>();
            if (pressed || progress == nullptr || !progress->isVisible() ||
                !QTest::qWaitForWindowActive(progress)) {
                return;
            }
            pressed = true;
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused != nullptr && focused->window() == progress ? focused : progress,
                            Qt::Key_Escape);
        });
        poll.start(20);
        click(IDC_WEB_SAVE_ALL);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(namesIn(folder).empty());
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(page.findChild<QProgressDialog*>(), nullptr);
    });
}

// The single Save shows its progress window soon, not after seconds.
TEST_F(WebFlashPage, SaveShowsItsProgressWindowSoon) {
    run([&] {
        site.add("/site/movies/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), Serve::Slowly);
        site.add("/site/index.html", test::moviePage({"movies/slow.swf"}));
        scan(site.typed("/site/index.html"));
        selectRow(0);
        const fs::path target = home / "slow.swf";
        answers.saveAnswers.push_back(qs(localName(target)));
        std::chrono::steady_clock::time_point clicked;
        std::chrono::steady_clock::duration shownAfter{};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* progress = page.findChild<QProgressDialog*>();
            if (progress != nullptr && progress->isVisible() &&
                shownAfter == std::chrono::steady_clock::duration()) {
                shownAfter = std::chrono::steady_clock::now() - clicked;
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        poll.start(10);
        clicked = std::chrono::steady_clock::now();
        click(IDC_WEB_SAVE);
        EXPECT_GT(shownAfter, std::chrono::steady_clock::duration()) << "the progress window never showed";
        EXPECT_LT(shownAfter, 2s);
        EXPECT_FALSE(fs::exists(target));
    });
}

// A scan publishes its movies before the window has replaced the rows. Until then every row still names
// the movie of the scan that listed it: a click, Save All and the tooltips pair no row with a new movie.
TEST_F(WebFlashPage, RowsKeepTheirMoviesUntilAScanReplacesThem) {
    run([&] {
        scanMovies({{"old/a.swf", Serve::Whole}, {"old/b.swf", Serve::Whole}, {"old/c.swf", Serve::Whole}});
        const Rows before = rows();
        ASSERT_EQ(before.size(), 3u);
        const QString topMovie = qs(site.url("/site/old/c.swf"));
        EXPECT_EQ(rowToolTip(*list(), 0), topMovie);

        // The next page is held back by the site: the scan waits for it.
        site.add("/site/new.html", test::moviePage({"n1.swf", "n2.swf", "n3.swf", "n4.swf"}), Serve::Held);
        typeAddress(site.typed("/site/new.html"));
        click(IDC_GO);
        ASSERT_TRUE(QTest::qWaitFor([&] { return site.requests("/site/new.html") == 1; }, SCAN_TIMEOUT_MS));
        EXPECT_TRUE(FoundFlashSet.empty());
        EXPECT_EQ(page.EntryUrlForRow(0), topMovie);

        // Once the page arrives, the job publishes the new set and then waits for this thread, which is
        // busy: the old rows are on screen with the new set published.
        site.release();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (FoundFlashSet.size() != 4 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(FoundFlashSet.size(), 4u);
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(page.EntryUrlForRow(0), topMovie);
        EXPECT_EQ(rowToolTip(*list(), 0), topMovie);

        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.folderAnswers.push_back(qs(localName(folder)));
        click(IDC_WEB_SAVE_ALL);
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.swf", "b.swf", "c.swf"}));
        for (const char* name : {"a.swf", "b.swf", "c.swf"}) {
            EXPECT_EQ(test::readFile(folder / name), test::movieBytes(std::string("old/") + name)) << name;
        }

        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isScanning(); }, SCAN_TIMEOUT_MS));
        QCoreApplication::processEvents();
        ASSERT_EQ(list()->GetItemCount(), 4);
        EXPECT_EQ(page.EntryUrlForRow(0), qs(site.url("/site/n4.swf")));
        EXPECT_EQ(rowToolTip(*list(), 3), qs(site.url("/site/n1.swf")));
    });
}

struct FetchFailureCase {
    const char* label;
    std::string address;  // as typed
    const char* reason;   // part of the message
};

void PrintTo(const FetchFailureCase& c, std::ostream* out) {
    *out << c.label;
}

class FetchFailure : public WebFlashPage, public ::testing::WithParamInterface<FetchFailureCase> {};

// "Go" on a page that cannot be fetched says which address failed and why; the rows stay, naming no movie.
TEST_P(FetchFailure, IsToldInAWarningOwnedByThePage) {
    const FetchFailureCase& c = GetParam();
    run([&] {
        scanMovies({{"a.swf", Serve::Whole}});
        const std::string address =
            c.address.empty() ? "127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/x.html"
                              : c.address;
        scan(address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, SCAN_TIMEOUT_MS));
        ASSERT_EQ(answers.messages.size(), 1u);
        const std::string text = answers.messages[0].text.toStdString();
        EXPECT_NE(text.find("The page could not be fetched."), std::string::npos) << text;
        EXPECT_NE(text.find("http://" + address), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("a.swf")}}));
        EXPECT_TRUE(page.EntryUrlForRow(0).isEmpty());
        EXPECT_TRUE(rowToolTip(*list(), 0).isEmpty());
    });
}

INSTANTIATE_TEST_SUITE_P(Addresses, FetchFailure,
                         ::testing::Values(FetchFailureCase{"Refused", "", "connection refused"},
                                           FetchFailureCase{"NoSuchHost", "movies.invalid/index.html",
                                                            "movies.invalid"}),
                         test::LabelName());

// A movie listed under another scheme is never fetched; clicking it moves the preview on to a sentence
// that says so, and the row's tooltip shows the whole address.
TEST_F(WebFlashPage, ARowThatIsNoWebAddressSaysSoInThePreview) {
    run([&] {
        site.add("/site/index.html", "<embed src=\"file:///etc/passwd.swf\" width=\"1\">");
        scan(site.typed("/site/index.html"));
        ASSERT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("passwd.swf")}}));
        EXPECT_EQ(rowToolTip(*list(), 0), QStringLiteral("file:///etc/passwd.swf"));
        clickRow(0);
        EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("Preview"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return QUrlQuery(preview()->url())
                    .queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("not a web address"));
            },
            PLAYER_TIMEOUT_MS));
    });
}

// Movies that the page starts from its scripts come as further rows below those of its tags, with "New",
// and are previewed and saved like the others; their tooltips say where the page names them.
TEST_F(WebFlashPage, MoviesStartedByScriptsAreRowsBelowTheOthers) {
    run([&] {
        for (const char* movie : {"tags/a.swf", "tags/b.swf", "intro.swf", "player.swf"}) {
            site.add(std::string("/site/") + movie, test::movieBytes(movie));
        }
        site.add("/site/index.html",
                 "<html><embed src=\"tags/b.swf\" width=\"1\"><embed src=\"tags/a.swf\" width=\"1\">"
                 "<script>swfobject.embedSWF(\"intro.swf\", \"box\", 400, 300, \"9\");"
                 "var so = new SWFObject(\"player.swf\", \"p\", 1, 1, 8);</script></html>");
        scan(site.typed("/site/index.html"));
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("b.swf")},
                                {QStringLiteral("New"), QStringLiteral("a.swf")},
                                {QStringLiteral("New"), QStringLiteral("intro.swf")},
                                {QStringLiteral("New"), QStringLiteral("player.swf")}}));
        EXPECT_EQ(page.EntryUrlForRow(2), qs(site.url("/site/intro.swf")));
        EXPECT_EQ(page.EntryUrlForRow(3), qs(site.url("/site/player.swf")));
        EXPECT_EQ(rowToolTip(*list(), 0), qs(site.url("/site/tags/b.swf")));
        EXPECT_EQ(rowToolTip(*list(), 2),
                  qs(site.url("/site/intro.swf")) +
                      QStringLiteral("\nFound by reading the page: swfobject.embedSWF call"));

        clickRow(2);
        EXPECT_EQ(list()->GetItemText(2, 0), QStringLiteral("Preview"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.requests("/site/intro.swf") > 0; }, PLAYER_TIMEOUT_MS));

        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.folderAnswers.push_back(qs(localName(folder)));
        click(IDC_WEB_SAVE_ALL);
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.swf", "b.swf", "intro.swf", "player.swf"}));
        EXPECT_EQ(test::readFile(folder / "intro.swf"), test::movieBytes("intro.swf"));
        EXPECT_TRUE(answers.messages.empty());
    });
}

}  // namespace
}  // namespace corvelle
