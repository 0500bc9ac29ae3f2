#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>

#include "app/PageHostDlg.h"
#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "flash/FoundFlashSet.h"
#include "flash/Transfer.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "tests/pages/WebFlashPageFixture.h"
#include "tests/pages/WebSite.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Serve = test::WebSite::Serve;
using test::AnsweringDialogs;
using test::localName;
using test::namesIn;
using test::PLAYER_TIMEOUT_MS;
using test::qs;
using test::Rows;
using test::SCAN_TIMEOUT_MS;
using test::WebFlashPage;

// ---- Layout and history ---------------------------------------------------------------------------------

TEST_F(WebFlashPage, ShowsItsControlsAndAnEmptyList) {
    run([&] {
        EXPECT_TRUE(page.isVisible());
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(list()->columnCount(), 2);
        EXPECT_EQ(list()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Status"));
        EXPECT_EQ(list()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("File Name"));
        EXPECT_EQ(list()->GetColumnWidth(0), 60);
        EXPECT_EQ(list()->GetColumnWidth(1), 320);
        EXPECT_EQ(list()->GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        EXPECT_EQ(list()->GetItemCount(), 0);
        EXPECT_EQ(button(IDC_GO)->text(), QStringLiteral("Go"));
        EXPECT_EQ(button(IDC_WEB_SAVE)->text(), QStringLiteral("Save"));
        EXPECT_EQ(button(IDC_WEB_SAVE_ALL)->text(), QStringLiteral("Save All"));
        ASSERT_NE(preview(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview()->title() == QStringLiteral("Corvelle"); },
                                    PLAYER_TIMEOUT_MS));
        std::set<QString> labels;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            labels.insert(label->text());
        }
        EXPECT_EQ(labels, (std::set<QString>{QStringLiteral("Please input homepage address:"),
                                             QStringLiteral("Address:")}));
    });
}

struct HistoryCase {
    const char* label;
    std::vector<std::pair<int, std::string>> values;  // "urlN" and its text
    std::vector<std::string> entries;
};

void PrintTo(const HistoryCase& c, std::ostream* out) {
    *out << c.label;
}

class History : public WebFlashPage, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(History, ListsTheTypedAddressesUpToTheFirstMissingOne) {
    const HistoryCase& c = GetParam();
    if (!c.values.empty()) {
        std::string registry =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]\n";
        for (const auto& [number, text] : c.values) {
            registry += "\"url" + std::to_string(number) + "\"=\"" + text + "\"\n";
        }
        test::writeFile(home / "config" / "corvelle" / "registry.reg", registry);
    }
    run([&] {
        std::vector<std::string> entries;
        for (int index = 0; index < combo()->GetCount(); ++index) {
            entries.push_back(combo()->GetLBText(index).toStdString());
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(combo()->currentText().toStdString(), c.entries.empty() ? "" : c.entries.front());
    });
}

std::vector<std::pair<int, std::string>> numbered(int from, int to) {
    std::vector<std::pair<int, std::string>> values;
    for (int number = from; number <= to; ++number) {
        values.emplace_back(number, "http://site" + std::to_string(number) + ".example/");
    }
    return values;
}

std::vector<std::string> texts(const std::vector<std::pair<int, std::string>>& values) {
    std::vector<std::string> result;
    for (const auto& value : values) {
        result.push_back(value.second);
    }
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, History,
    ::testing::Values(
        HistoryCase{"NoRegistry", {}, {}},
        // In the order of their numbers, not sorted, although the box sorts what is added to it.
        HistoryCase{"ThirdMissing",
                    {{1, "http://zebra.example/"}, {2, "http://apple.example/"}, {4, "http://four.example/"}},
                    {"http://zebra.example/", "http://apple.example/"}},
        HistoryCase{"FirstMissing", {{2, "http://two.example/"}}, {}},
        HistoryCase{"TwentyFiveValues", numbered(1, 25), texts(numbered(1, 24))},
        HistoryCase{"LongerThanTheBuffer",
                    {{1, "http://short.example/"}, {2, "http://long.example/" + std::string(1100, 'a')}},
                    {"http://short.example/"}},
        HistoryCase{"NotAscii", {{1, "http://caf\xc3\xa9.example/"}}, {"http://caf\xc3\xa9.example/"}}),
    test::LabelName());

// ---- Scanning --------------------------------------------------------------------------------------------

class Scanning : public WebFlashPage, public ::testing::WithParamInterface<int> {};

// The typed address gets "http://" in front; the rows show the found set with its last entry on top, all
// "New", however many there are.
TEST_P(Scanning, ListsTheMoviesInReverseOrderOfTheSet) {
    const int count = GetParam();
    std::vector<std::string> references;
    std::set<std::string> urls;
    for (int index = 0; index < count; ++index) {
        const std::string name = (index % 2 == 0 ? "Movie" : "movie") + std::to_string(index) + ".swf";
        references.push_back("movies/" + name);
        urls.insert(site.url("/site/movies/" + name));
    }
    references.push_back(references.front());  // found twice, listed once
    site.add("/site/index.html", test::moviePage(references));
    run([&] {
        const std::string typed = site.typed("/site/index.html");
        typeAddress(typed);
        click(IDC_GO);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isScanning(); }, SCAN_TIMEOUT_MS));
        QCoreApplication::processEvents();

        EXPECT_EQ(site.requests("/site/index.html"), 1);
        EXPECT_EQ(combo()->currentText().toStdString(), typed);
        EXPECT_TRUE(button(IDC_GO)->isEnabled());
        Rows expected;
        for (auto url = urls.rbegin(); url != urls.rend(); ++url) {
            expected.emplace_back(QStringLiteral("New"), qs(url->substr(url->rfind('/') + 1)));
        }
        EXPECT_EQ(rows(), expected);
        int row = 0;
        for (auto url = urls.rbegin(); url != urls.rend(); ++url, ++row) {
            ASSERT_EQ(page.EntryUrlForRow(row), qs(*url)) << row;
        }
        EXPECT_TRUE(page.EntryUrlForRow(row).isEmpty());
    });
}

// Three movies; and more than the page hands to the list in one step.
INSTANTIATE_TEST_SUITE_P(Pages, Scanning, ::testing::Values(3, 1500));

// Presses "Go" once, from inside the change that enables it.
class PressWhenEnabled : public QObject {
public:
    explicit PressWhenEnabled(QPushButton* button) : m_button(button) { button->installEventFilter(this); }
    bool pressed = false;
    bool scanningAfterThePress = false;
    std::function<bool()> scanning;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && m_button->isEnabled() && !pressed) {
            pressed = true;
            QTest::mouseClick(m_button, Qt::LeftButton);
            scanningAfterThePress = scanning();
        }
        return false;
    }

private:
    QPushButton* m_button;
};

// The job enables "Go" as its last step; a press at that moment, while the job's thread still runs,
// starts the next scan.
TEST_F(WebFlashPage, GoPressedAsSoonAsItIsEnabledScansAgain) {
    site.add("/site/index.html", test::moviePage({"a.swf"}));
    run([&] {
        typeAddress(site.typed("/site/index.html"));
        PressWhenEnabled press(button(IDC_GO));
        press.scanning = [&] { return page.isScanning(); };
        click(IDC_GO);
        ASSERT_TRUE(QTest::qWaitFor([&] { return press.pressed; }, SCAN_TIMEOUT_MS));
        EXPECT_TRUE(press.scanningAfterThePress);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return site.requests("/site/index.html") == 2 && !page.isScanning(); }, SCAN_TIMEOUT_MS));
        EXPECT_EQ(list()->GetItemCount(), 1);
    });
}

TEST_F(WebFlashPage, EnterInTheAddressBoxStartsNoScan) {
    site.add("/site/index.html", test::moviePage({"a.swf"}));
    run([&] {
        typeAddress(site.typed("/site/index.html"));
        QTest::keyClick(combo()->lineEdit(), Qt::Key_Return);
        QTest::keyClick(combo()->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(page.isScanning());
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(list()->GetItemCount(), 0);
        EXPECT_EQ(site.requests("/site/index.html"), 0);
    });
}

// A page that cannot be fetched leaves the rows of the last scan, which now have no movie: a click marks
// one "Preview" and shows nothing new, Save and Save All do nothing for them.
TEST_F(WebFlashPage, RowsOfAnEarlierScanHaveNoMovieAfterAFailedFetch) {
    run([&] {
        scanMovies({{"a.swf", Serve::Whole}, {"b.swf", Serve::Whole}});
        ASSERT_EQ(list()->GetItemCount(), 2);
        const QUrl startPage = preview()->url();

        scan("127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/index.html");
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("b.swf")},
                                {QStringLiteral("New"), QStringLiteral("a.swf")}}));
        EXPECT_TRUE(FoundFlashSet.empty());
        EXPECT_TRUE(page.EntryUrlForRow(0).isEmpty());
        EXPECT_TRUE(button(IDC_GO)->isEnabled());

        clickRow(0);
        EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("Preview"));
        QCoreApplication::processEvents();
        EXPECT_EQ(preview()->url(), startPage);

        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.saveAnswers.push_back(qs(localName(folder / "b.swf")));
        click(IDC_WEB_SAVE);
        EXPECT_TRUE(answers.saveAsked.empty());
        answers.folderAnswers.push_back(qs(localName(folder)));
        click(IDC_WEB_SAVE_ALL);
        EXPECT_EQ(answers.folderTitles, std::vector<QString>{QStringLiteral("Select Add Folder.")});
        EXPECT_TRUE(namesIn(folder).empty());
        // The one message is the failed fetch's.
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_TRUE(answers.messages[0].text.startsWith(QStringLiteral("The page could not be fetched.")));
    });
}

// An error page is scanned like any other page, and the window says so in the box a failed Go shows; a
// page longer than the scan reads is scanned as far as it reads, its rows listed, and the window says that
// too. A page that is neither shows no box.
TEST_F(WebFlashPage, TellsOfErrorPagesAndPagesLongerThanTheScanReads) {
    site.add("/site/gone.html", test::moviePage({"a.swf", "b.swf"}), Serve::ErrorPage);
    site.add("/site/huge.html", "<embed src=\"early.swf\" width=\"1\">" + std::string(PAGE_SIZE_CAP, ' ') +
                                    "<embed src=\"late.swf\" width=\"1\">");
    site.add("/site/index.html", test::moviePage({"c.swf"}));
    run([&] {
        scan(site.typed("/site/gone.html"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, SCAN_TIMEOUT_MS));
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("b.swf")},
                                {QStringLiteral("New"), QStringLiteral("a.swf")}}));
        EXPECT_EQ(answers.messages[0].text,
                  QStringLiteral("The page answered HTTP 404 Not Found; the movies it refers to are listed "
                                 "anyway.\n\nAddress: ") +
                      qs(site.url("/site/gone.html")));
        EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(answers.messages[0].icon, Dialogs::Icon::Error);

        scan(site.typed("/site/huge.html"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.messages.size() == 2; }, SCAN_TIMEOUT_MS));
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("early.swf")}}));
        EXPECT_EQ(page.EntryUrlForRow(0), qs(site.url("/site/early.swf")));
        EXPECT_EQ(answers.messages[1].text,
                  QStringLiteral("The page is longer than 64 MiB: only its first 64 MiB were read, and the "
                                 "movies found there are listed.\n\nAddress: ") +
                      qs(site.url("/site/huge.html")));
        EXPECT_EQ(answers.messages[1].caption, QStringLiteral("Warning"));

        scan(site.typed("/site/index.html"));
        QTest::qWait(200);
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("c.swf")}}));
        EXPECT_EQ(answers.messages.size(), 2u);
    });
}

// ---- Preview ---------------------------------------------------------------------------------------------

struct ClickCase {
    const char* label;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
    int previewed;  // the row whose movie plays
    std::vector<int> markedRows;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.label;
}

class Clicking : public WebFlashPage, public ::testing::WithParamInterface<ClickCase> {};

// The movies are c, b, a from the top. A click marks the last selected row "Preview" and the preview
// asks the site for that row's movie.
TEST_P(Clicking, PreviewsTheLastSelectedRow) {
    const ClickCase& c = GetParam();
    run([&] {
        scanMovies(
            {{"movies/a.swf", Serve::Whole}, {"movies/b.swf", Serve::Whole}, {"movies/c.swf", Serve::Whole}});
        const std::vector<std::string> paths = {"/site/movies/c.swf", "/site/movies/b.swf",
                                                "/site/movies/a.swf"};
        for (const auto& [row, modifiers] : c.clicks) {
            clickRow(row, modifiers);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return site.requests(paths[static_cast<size_t>(c.previewed)]) > 0; }, PLAYER_TIMEOUT_MS));
        // The movie, fetched whole, goes to the player.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !QUrlQuery(preview()->url()).queryItemValue(QStringLiteral("movie")).isEmpty(); },
            PLAYER_TIMEOUT_MS));
        EXPECT_EQ(preview()->url().scheme(), QStringLiteral("corvelle"));
        for (int row = 0; row < 3; ++row) {
            const bool marked =
                std::find(c.markedRows.begin(), c.markedRows.end(), row) != c.markedRows.end();
            EXPECT_EQ(list()->GetItemText(row, 0), marked ? QStringLiteral("Preview") : QStringLiteral("New"))
                << row;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Clicking,
    ::testing::Values(
        ClickCase{"TopRow", {{0, Qt::NoModifier}}, 0, {0}},
        ClickCase{"ThenALowerOneAdded", {{0, Qt::NoModifier}, {2, Qt::ControlModifier}}, 2, {0, 2}},
        // The selection holds rows 0 and 1 when the second click lands: the highest wins.
        ClickCase{"ThenAHigherOneAdded", {{1, Qt::NoModifier}, {0, Qt::ControlModifier}}, 1, {1}}),
    test::LabelName());

// Only a mouse click previews: moving the selection with the keyboard changes no status and plays nothing,
// and a click on no row does nothing.
TEST_F(WebFlashPage, KeyboardAndClicksBesideTheRowsPreviewNothing) {
    run([&] {
        scanMovies({{"movies/a.swf", Serve::Whole}, {"movies/b.swf", Serve::Whole}});
        const QUrl startPage = preview()->url();
        list()->setFocus();
        selectRow(0);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Up);
        QTest::keyClick(list(), Qt::Key_Space);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(10, list()->viewport()->height() - 5));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(), (Rows{{QStringLiteral("New"), QStringLiteral("b.swf")},
                                {QStringLiteral("New"), QStringLiteral("a.swf")}}));
        EXPECT_EQ(preview()->url(), startPage);
        EXPECT_EQ(site.requests("/site/movies/a.swf") + site.requests("/site/movies/b.swf"), 0);
    });
}

// ---- Save ------------------------------------------------------------------------------------------------

TEST_F(WebFlashPage, SaveWritesTheLastSelectedMovieWhereTheDialogSays) {
    run([&] {
        scanMovies(
            {{"movies/a.swf", Serve::Whole}, {"movies/b.swf", Serve::Whole}, {"movies/c.swf", Serve::Whole}});
        const fs::path target = home / "saved" / "mine.swf";
        fs::create_directories(target.parent_path());
        list()->selectRow(0);
        list()->selectionModel()->select(list()->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        answers.saveAnswers.push_back(qs(localName(target)));
        click(IDC_WEB_SAVE);
        ASSERT_EQ(answers.saveAsked.size(), 1u);
        EXPECT_EQ(answers.saveAsked[0].first, QStringLiteral("Save as  (*.swf)"));
        EXPECT_EQ(answers.saveAsked[0].second, QStringLiteral("SWF"));
        EXPECT_EQ(test::readFile(target), test::movieBytes("movies/b.swf"));
        EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"mine.swf"});
        EXPECT_TRUE(answers.messages.empty());

        // A cancelled dialog saves nothing and says nothing.
        click(IDC_WEB_SAVE);
        EXPECT_EQ(answers.saveAsked.size(), 2u);
        EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"mine.swf"});
        EXPECT_TRUE(answers.messages.empty());
    });
}

TEST_F(WebFlashPage, SaveWithNothingSelectedAsksForASelection) {
    run([&] {
        scanMovies({{"movies/a.swf", Serve::Whole}});
        list()->clearSelection();
        click(IDC_WEB_SAVE);
        EXPECT_TRUE(answers.saveAsked.empty());
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, QStringLiteral("Please select a file to save"));
        EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(answers.messages[0].icon, Dialogs::Icon::Error);
    });
}

struct SaveFailureCase {
    const char* label;
    std::string movie;  // its reference on the page
    Serve how;
    bool diskFull;
    const char* reason;  // part of the message
};

void PrintTo(const SaveFailureCase& c, std::ostream* out) {
    *out << c.label;
}

class SaveFailure : public WebFlashPage, public ::testing::WithParamInterface<SaveFailureCase> {};

// A movie that is not saved is reported with its name and the reason, and the file chosen keeps what it
// held; no temporary file stays.
TEST_P(SaveFailure, IsReportedAndLeavesTheTargetAsItWas) {
    const SaveFailureCase& c = GetParam();
    run([&] {
        const std::string name = c.movie.substr(c.movie.rfind('/') + 1);
        std::vector<std::string> references = {c.movie};
        if (c.movie.starts_with("movies/")) {
            site.add("/site/" + c.movie, test::movieBytes(c.movie, 256 * 1024), c.how);
        }
        site.add("/site/index.html", test::moviePage(references));
        scan(site.typed("/site/index.html"));
        ASSERT_EQ(list()->GetItemCount(), 1);

        const fs::path target = home / "saved" / "movie.swf";
        test::writeFile(target, "the movie saved last week");
        selectRow(0);
        answers.saveAnswers.push_back(qs(localName(target)));
        {
            std::optional<test::FileSizeLimit> limit;
            if (c.diskFull) {
                limit.emplace(64 * 1024);
            }
            click(IDC_WEB_SAVE);
        }
        ASSERT_EQ(answers.messages.size(), 1u);
        const std::string text = answers.messages[0].text.toStdString();
        // The box names the file the user chose, and the movie's address.
        EXPECT_TRUE(text.starts_with(target.string() + " was not saved.")) << text;
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(test::readFile(target), "the movie saved last week");
        EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"movie.swf"});
    });
}

INSTANTIATE_TEST_SUITE_P(
    Movies, SaveFailure,
    ::testing::Values(SaveFailureCase{"NotFound", "movies/gone.swf", Serve::NotFound, false, "HTTP 404"},
                      SaveFailureCase{"CutShort", "movies/cut.swf", Serve::CutShort, false,
                                      "ended before the whole body arrived"},
                      SaveFailureCase{"DiskFull", "movies/big.swf", Serve::Whole, true, "File too large"},
                      SaveFailureCase{"NotAWebAddress", "ftp://127.0.0.1/movies/far.swf", Serve::Whole, false,
                                      "not a web address"}),
    test::LabelName());

// ---- Save All --------------------------------------------------------------------------------------------

struct SaveAllCase {
    const char* label;
    std::vector<std::pair<std::string, Serve>> movies;
    std::map<std::string, std::string> files;  // file name: the movie whose bytes it holds
    std::vector<std::string> reported;         // parts of the one message; none when empty
};

void PrintTo(const SaveAllCase& c, std::ostream* out) {
    *out << c.label;
}

class SavingAll : public WebFlashPage, public ::testing::WithParamInterface<SaveAllCase> {};

// Every row is saved from the top down into the chosen folder under its file name, so the lower of two
// rows with one name is the file that stays. Movies that fail are named in one message at the end.
TEST_P(SavingAll, WritesEveryMovieIntoTheFolder) {
    const SaveAllCase& c = GetParam();
    run([&] {
        scanMovies(c.movies);
        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.folderAnswers.push_back(qs(localName(folder)));
        list()->clearSelection();
        click(IDC_WEB_SAVE_ALL);
        EXPECT_EQ(answers.folderTitles, std::vector<QString>{QStringLiteral("Select Add Folder.")});
        std::set<std::string> expectedNames;
        for (const auto& [name, movie] : c.files) {
            expectedNames.insert(name);
            EXPECT_EQ(test::readFile(folder / name), test::movieBytes(movie)) << name;
        }
        EXPECT_EQ(namesIn(folder), expectedNames);
        if (c.reported.empty()) {
            EXPECT_TRUE(answers.messages.empty());
            return;
        }
        ASSERT_EQ(answers.messages.size(), 1u);
        const std::string text = answers.messages[0].text.toStdString();
        for (const std::string& part : c.reported) {
            EXPECT_NE(text.find(part), std::string::npos) << part << " not in: " << text;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SavingAll,
    ::testing::Values(
        // Rows from the top: two/x.swf, one/x.swf, c.swf.
        SaveAllCase{"LowerRowWinsANameClash",
                    {{"one/x.swf", Serve::Whole}, {"two/x.swf", Serve::Whole}, {"c.swf", Serve::Whole}},
                    {{"x.swf", "one/x.swf"}, {"c.swf", "c.swf"}},
                    {}},
        // Rows from the top: c, b, a. A missing movie is skipped; the others are saved.
        SaveAllCase{"GoesOnAfterAMissingMovie",
                    {{"a.swf", Serve::Whole}, {"b.swf", Serve::NotFound}, {"c.swf", Serve::Whole}},
                    {{"a.swf", "a.swf"}, {"c.swf", "c.swf"}},
                    {"1 of 3 movies were not saved", "b.swf: HTTP 404"}},
        // An error during a transfer ends the run: the rows below it are not tried.
        SaveAllCase{"StopsAtAnErrorDuringATransfer",
                    {{"a.swf", Serve::Whole}, {"b.swf", Serve::CutShort}, {"c.swf", Serve::Whole}},
                    {{"c.swf", "c.swf"}},
                    {"Save All stopped at b.swf: the connection to", "The movie after it was not saved."}},
        // Rows from the top: c, b, a. The message names where it stopped and what was missing before.
        SaveAllCase{"ReportsTheStopAndTheMissingMovieBeforeIt",
                    {{"a.swf", Serve::CutShort}, {"b.swf", Serve::NotFound}, {"c.swf", Serve::Whole}},
                    {{"c.swf", "c.swf"}},
                    {"Save All stopped at a.swf: the connection to", "Not saved either:\nb.swf: HTTP 404"}},
        // An address ending in "/.swf" names no file: the movie is saved under its host's name.
        SaveAllCase{"AddressThatNamesNoFile", {{".swf", Serve::Whole}}, {{"127.0.0.1.swf", ".swf"}}, {}},
        // A name that would break the message's lines is shown escaped, as the command line shows it. (The
        // deep reading lists the address without its tab as well, which the site does not have.)
        SaveAllCase{
            "NameWithATabShownEscaped",
            {{"a\tb.swf", Serve::NotFound}, {"c.swf", Serve::Whole}},
            {{"c.swf", "c.swf"}},
            {"2 of 3 movies were not saved:\na\\tb.swf: the address holds a control character (U+0009)",
             "\nab.swf: HTTP 404"}},
        SaveAllCase{"EmptyList", {}, {}, {}}),
    test::LabelName());

// ---- Long saves ------------------------------------------------------------------------------------------

// A slow movie shows the progress window; the list goes on changing under it when a scan ends, and Cancel
// ends the save: no file, no temporary file, no message, and the next movie is not tried.
TEST_F(WebFlashPage, ProgressWindowShowsTheMovieAndCancelEndsTheSave) {
    run([&] {
        site.add("/site/movies/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), Serve::Slowly);
        site.add("/site/movies/after.swf", test::movieBytes("after"));
        site.add("/site/index.html", test::moviePage({"movies/slow.swf", "movies/after.swf"}));
        scan(site.typed("/site/index.html"));
        ASSERT_EQ(list()->GetItemCount(), 2);  // slow.swf on top

        // A scan that waits for its page while the movies are saved.
        site.add("/site/later.html", test::moviePage({"x.swf", "y.swf", "z.swf"}), Serve::Held);
        typeAddress(site.typed("/site/later.html"));
        click(IDC_GO);

        const fs::path folder = home / "saved";
        fs::create_directories(folder);
        answers.folderAnswers.push_back(qs(localName(folder)));
        // Bytes have arrived, of a length the server announced.
        const QRegularExpression receiving(
            QStringLiteral("^Saving 1 of 2: slow\\.swf\n[0-9.]+ (KiB|MiB) of 8\\.00 MiB received$"));
        QString label;
        bool cancelled = false;
        QTimer steps;
        QObject::connect(&steps, &QTimer::timeout, [&] {
            auto* progress = page.findChild<QProgressDialog*>();
            if (progress == nullptr || !progress->isVisible()) {
                return;
            }
            if (label.isEmpty()) {
                if (!receiving.match(progress->labelText()).hasMatch()) {
                    return;
                }
                label = progress->labelText();
                site.release();
                return;
            }
            // The scan has listed its page meanwhile.
            if (list()->GetItemCount() == 3 && !cancelled) {
                cancelled = true;
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        steps.start(20);
        click(IDC_WEB_SAVE_ALL);
        steps.stop();

        EXPECT_FALSE(label.isEmpty()) << "the progress window never showed the movie arriving";
        EXPECT_TRUE(cancelled) << "the list did not change while the movies were saved";
        EXPECT_TRUE(namesIn(folder).empty());
        EXPECT_EQ(site.requests("/site/movies/after.swf"), 0);
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(page.findChild<QProgressDialog*>(), nullptr);
    });
}

// The single Save shows its movie's bytes as Save All does: the name the user chose, the bytes of the
// length the server announced, and a bar that moves.
TEST_F(WebFlashPage, SaveShowsTheBytesOfItsMovie) {
    run([&] {
        site.add("/site/movies/slow.swf", test::movieBytes("slow", 8 * 1024 * 1024), Serve::Slowly);
        site.add("/site/index.html", test::moviePage({"movies/slow.swf"}));
        scan(site.typed("/site/index.html"));
        selectRow(0);
        const fs::path target = home / "kept.swf";
        answers.saveAnswers.push_back(qs(localName(target)));
        const QRegularExpression receiving(
            QStringLiteral("^Saving kept\\.swf\n[0-9.]+ (KiB|MiB) of 8\\.00 MiB received$"));
        QString label;
        int barValue = 0;
        QTimer steps;
        QObject::connect(&steps, &QTimer::timeout, [&] {
            auto* progress = page.findChild<QProgressDialog*>();
            auto* bar = progress != nullptr ? progress->findChild<QProgressBar*>() : nullptr;
            if (bar == nullptr || !progress->isVisible() ||
                !receiving.match(progress->labelText()).hasMatch() || bar->value() <= bar->minimum()) {
                return;
            }
            label = progress->labelText();
            barValue = bar->value();
            steps.stop();
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        });
        steps.start(20);
        click(IDC_WEB_SAVE);
        steps.stop();
        EXPECT_FALSE(label.isEmpty()) << "the progress window never showed the movie's bytes arriving";
        EXPECT_GT(barValue, 0);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(answers.messages.empty());
    });
}

// ---- Closing ---------------------------------------------------------------------------------------------

enum class Closing { WindowClosed, HostEnded, PageDestroyed };
enum class ScanState { FetchStalled, WaitingForTheWindow };

struct CloseCase {
    const char* label;
    Closing closing;
    ScanState state;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.label;
}

class ClosingDuringAScan : public WebFlashPage, public ::testing::WithParamInterface<CloseCase> {};

// However the window goes while a scan runs, the scan's transfer is cancelled and its thread ends within
// about a second, also when the scan waits for the window to carry out a change of the list.
TEST_P(ClosingDuringAScan, EndsTheScanPromptly) {
    const CloseCase& c = GetParam();
    site.add("/site/index.html", test::moviePage({"a.swf"}), Serve::Held);
    const auto startScan = [&](CWebFlashDlg& scanning) {
        auto* address = scanning.GetDlgItem<CComboBox>(IDC_ADDRESS);
        address->lineEdit()->setText(qs(site.typed("/site/index.html")));
        QTest::mouseClick(scanning.GetDlgItem<QPushButton>(IDC_GO), Qt::LeftButton);
        ASSERT_TRUE(scanning.isScanning());
        if (c.state == ScanState::FetchStalled) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return site.requests("/site/index.html") == 1; }, SCAN_TIMEOUT_MS));
            // The job disabled "Go" before it asked for the page.
            EXPECT_FALSE(scanning.GetDlgItem<QPushButton>(IDC_GO)->isEnabled());
        }
    };
    std::chrono::steady_clock::time_point closed;
    if (c.closing == Closing::PageDestroyed) {
        auto alone = std::make_unique<CWebFlashDlg>();
        ASSERT_TRUE(alone->Create(IDD_WEB_FLASH, nullptr));
        alone->show();
        startScan(*alone);
        closed = std::chrono::steady_clock::now();
        alone.reset();
    } else {
        run([&] {
            startScan(page);
            closed = std::chrono::steady_clock::now();
            if (c.closing == Closing::WindowClosed) {
                host.close();
            } else {
                host.EndDialog(IDOK);
            }
        });
        EXPECT_FALSE(page.isScanning());
    }
    const auto took = std::chrono::steady_clock::now() - closed;
    // Far below the transfer's own stall limit: the scan was cancelled, not timed out.
    EXPECT_LT(took, 5s) << std::chrono::duration<double>(took).count() << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingDuringAScan,
    ::testing::Values(
        CloseCase{"WindowClosedWhileFetching", Closing::WindowClosed, ScanState::FetchStalled},
        CloseCase{"WindowClosedAtOnce", Closing::WindowClosed, ScanState::WaitingForTheWindow},
        CloseCase{"HostEndedWhileFetching", Closing::HostEnded, ScanState::FetchStalled},
        CloseCase{"HostEndedAtOnce", Closing::HostEnded, ScanState::WaitingForTheWindow},
        CloseCase{"PageDestroyedWhileFetching", Closing::PageDestroyed, ScanState::FetchStalled},
        CloseCase{"PageDestroyedAtOnce", Closing::PageDestroyed, ScanState::WaitingForTheWindow}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
