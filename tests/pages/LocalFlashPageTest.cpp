// The Local flash page in the real main window: a host with a first page of the test's own and the Local
// flash page, a real cache folder named by a real registry file, the dialogs answered through the seam and
// everything else driven by synthesized clicks and keys.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "app/WebPreview.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "controls/TreeCtrl.h"
#include "pages/LocalFlashDlg.h"
#include "res/ResourceIds.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"
#include "tests/support/WebViewScripts.h"

// Texts in failure messages as text, not as a row of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::readFile;
using test::writeFile;

constexpr int PAGE_TIMEOUT_MS = 30000;
constexpr int ABANDONED = -2;
const QUrl START_PAGE(QStringLiteral("corvelle://res/132"));

const std::string SHELL_FOLDERS =
    "Windows Registry Editor Version 5.00\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n";

void flushEvents() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Movie bytes of a given length, with the header of a movie of that length; the seed tells movies of the
// same length apart.
std::string movieBytes(size_t size, char seed = 'a') {
    std::string bytes = "FWS\x0a";
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    for (size_t i = bytes.size(); i < size; ++i) {
        bytes.push_back(static_cast<char>(seed + static_cast<char>(i % 23)));
    }
    bytes.resize(size);
    return bytes;
}

// Answers the program's dialogs and keeps what they were asked to show.
class AnsweringDialogs : public Dialogs {
public:
    struct Shown {
        QWidget* parent;
        QString text;    // the message, the Save dialog's filter, or the folder chooser's title
        QString detail;  // the message box's caption, or the Save dialog's default suffix
        Icon icon;
    };

    QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) override {
        saveDialogs.push_back({parent, filter, defaultSuffix, Icon::Error});
        return saveAnswer;
    }
    QString existingFolder(QWidget* parent, const QString& title) override {
        folderDialogs.push_back({parent, title, QString(), Icon::Error});
        return folderAnswer;
    }
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        messages.push_back({parent, text, caption, icon});
    }

    QString saveAnswer;
    QString folderAnswer;
    std::vector<Shown> saveDialogs;
    std::vector<Shown> folderDialogs;
    std::vector<Shown> messages;
};

QString answerFor(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class LocalFlashPage : public ::testing::Test {
protected:
    LocalFlashPage() {
        environment.set("XDG_CONFIG_HOME", (root / "config").string());
        environment.set("XDG_CACHE_HOME", (root / "xdg-cache").string());
        fs::create_directories(cache);
        fs::create_directories(saved);
        writeRegistry("\"Cache\"=\"" + cache.string() + "\"\n");
        setDialogs(&answers);
        host.RegisterPage(first, QStringLiteral("Web flash"));
        host.RegisterPage(page, QStringLiteral("Local flash"));
        host.SetDialogTitle(QStringLiteral("Corvelle"));
        host.SetFixedBannerText(QStringLiteral("Corvelle"));
        page.setProgressDelay(0);
    }

    ~LocalFlashPage() override { setDialogs(nullptr); }

    void writeRegistry(const std::string& values) {
        writeFile(root / "config" / "corvelle" / "registry.reg", SHELL_FOLDERS + values);
    }

    // A movie in the cache, at a path relative to the cache folder.
    std::string cacheMovie(const fs::path& relative, size_t size, char seed = 'a') {
        std::string bytes = movieBytes(size, seed);
        writeFile(cache / relative, bytes);
        return bytes;
    }

    // Runs the host modally; the script runs once the host is up and shows the Local flash page.
    void run(const std::function<void()>& script) {
        bool ran = false;
        QTimer::singleShot(0, &host, [&] {
            ran = true;
            if (!QTest::qWaitForWindowActive(&host)) {
                ADD_FAILURE() << "the host never became active";
            } else {
                flushEvents();
                if (showLocalPage()) {
                    script();
                }
            }
            if (host.isVisible()) {
                host.EndDialog(ABANDONED);
            }
        });
        host.DoModal();
        EXPECT_TRUE(ran);
    }

    void clickTreeItem(int index) {
        HTREEITEM item = tree()->GetRootItem();
        for (; index > 0; --index) {
            item = tree()->GetNextSiblingItem(item);
        }
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree()->GetItemRect(item).center());
        flushEvents();
    }

    // Selects "Local flash" in the tree, as the user does, and waits for its preview's start page.
    bool showLocalPage() {
        clickTreeItem(1);
        EXPECT_TRUE(page.hasWindow());
        EXPECT_EQ(host.currentPageIndex(), 1);
        if (list() == nullptr || view() == nullptr) {
            ADD_FAILURE() << "the page has no list or no preview";
            return false;
        }
        const bool started = QTest::qWaitFor(
            [&] { return view()->url() == START_PAGE && view()->title() == QStringLiteral("Corvelle"); },
            PAGE_TIMEOUT_MS);
        EXPECT_TRUE(started) << "the preview never showed its start page";
        return started;
    }

    CTreeCtrl* tree() const { return host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE); }
    CListCtrl* list() const { return page.GetDlgItem<CListCtrl>(IDC_LOCAL_LIST); }
    QWebEngineView* view() const { return webViewIn(page.GetDlgItem(IDC_PREVIEW)); }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QModelIndex cell = list()->model()->index(row, 0);
        list()->scrollTo(cell);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualRect(cell).center());
        flushEvents();
    }

    void clickButton(int id) {
        auto* button = page.GetDlgItem<QAbstractButton>(id);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        flushEvents();
    }

    std::vector<QStringList> rowTexts() const {
        std::vector<QStringList> rows;
        for (int row = 0; row < list()->GetItemCount(); ++row) {
            rows.push_back(
                {list()->GetItemText(row, 0), list()->GetItemText(row, 1), list()->GetItemText(row, 2)});
        }
        return rows;
    }

    QString movieToken() const { return QUrlQuery(view()->url()).queryItemValue(QStringLiteral("movie")); }

    // Runs the action and waits for the preview to load the player for a movie; returns what the player
    // page receives for that movie: "200:<length>", or "error".
    QString previewAfter(const std::function<void()>& action) {
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        action();
        if (!loaded.wait(PAGE_TIMEOUT_MS) || movieToken().isEmpty()) {
            return QStringLiteral("no movie loaded");
        }
        auto result = std::make_shared<QVariant>();
        view()->page()->runJavaScript(test::sameOriginRequestScript(QStringLiteral("movie/") + movieToken()),
                                      [result](const QVariant& value) { *result = value; });
        if (!QTest::qWaitFor([&] { return result->isValid(); }, PAGE_TIMEOUT_MS)) {
            return QStringLiteral("no answer from the player page");
        }
        return result->toString();
    }

    static QString served(size_t length) { return QStringLiteral("200:%1").arg(length); }

    test::TempDir root;
    test::ScopedEnvironment environment;
    const fs::path cache = root / "cache";
    const fs::path saved = root / "saved";
    AnsweringDialogs answers;

    CPageHostDlg host;
    CPageDlg first{IDD_WEB_FLASH};
    CLocalFlashDlg page;

private:
};

TEST_F(LocalFlashPage, ListsTheCacheOnceInTheWalksOrder) {
    cacheMovie("loose.swf", 10);  // directly in the cache folder: never listed
    cacheMovie("C/inC.swf", 11);
    cacheMovie("C/X1/b.swf", 22);
    cacheMovie("C/X1/a.SWF", 33);
    cacheMovie("C/X2/empty.swf", 0);
    writeFile(cache / "C" / "X2" / "notes.txt", "not a movie");
    cacheMovie("C/X3/c.swf", 4444);
    const QString folder = QString::fromStdString(cache.string());

    run([&] {
        EXPECT_EQ(list()->columnCount(), 3);
        const struct {
            const char* heading;
            int width;
            Qt::Alignment alignment;
        } columns[] = {{"File Name", 180, Qt::AlignLeft},
                       {"File Size", 100, Qt::AlignRight},
                       {"File Path", 0, Qt::AlignLeft}};
        for (int column = 0; column < 3; ++column) {
            const QAbstractItemModel* model = list()->model();
            EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(),
                      QString::fromUtf8(columns[column].heading));
            EXPECT_EQ(list()->GetColumnWidth(column), columns[column].width);
            const auto alignment = model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[column].alignment) << column;
        }
        EXPECT_EQ(list()->GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
                  LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

        // The last folder walked is on top; each folder's movies in name order.
        const std::vector<QStringList> expected = {
            {QStringLiteral("c.swf"), QStringLiteral("4444"), folder + QStringLiteral("/C/X3/c.swf")},
            {QStringLiteral("a.SWF"), QStringLiteral("33"), folder + QStringLiteral("/C/X1/a.SWF")},
            {QStringLiteral("b.swf"), QStringLiteral("22"), folder + QStringLiteral("/C/X1/b.swf")},
            {QStringLiteral("inC.swf"), QStringLiteral("11"), folder + QStringLiteral("/C/inC.swf")},
        };
        EXPECT_EQ(rowTexts(), expected);
        for (int row = 0; row < list()->GetItemCount(); ++row) {
            EXPECT_EQ(list()->itemBytes(row, 0), expected[row][0].toUtf8());
            EXPECT_EQ(list()->itemBytes(row, 2), expected[row][2].toUtf8());
            // Two rows of one name are told apart by the whole path the pointer shows.
            EXPECT_EQ(list()->model()->index(row, 0).data(Qt::ToolTipRole).toString(), expected[row][2]);
        }
        // The path column exists but shows nothing: no part of the list's area belongs to it.
        EXPECT_EQ(list()->columnAt(list()->viewport()->width() - 1), -1);

        // Movies cached later are not listed: the page is filled once.
        cacheMovie("C/X4/later.swf", 55);
        clickTreeItem(0);
        clickTreeItem(1);
        EXPECT_EQ(rowTexts(), expected);
        EXPECT_TRUE(answers.messages.empty());
    });
}

// A click previews the file of the last selected row, which with several selected rows is the one with
// the highest index; Save takes the same row. A click changes no row's text.
TEST_F(LocalFlashPage, ClickPreviewsAndSaveCopiesTheLastSelectedRow) {
    for (int n = 0; n < 5; ++n) {
        cacheMovie("C/X/m" + std::to_string(n) + ".swf", 100 + 10 * n);
    }
    run([&] {
        ASSERT_EQ(list()->GetItemCount(), 5);
        const auto texts = rowTexts();
        EXPECT_EQ(previewAfter([&] { clickRow(1); }), served(110));
        EXPECT_EQ(rowTexts(), texts);

        struct Selection {
            std::vector<int> clicks;  // the first plain, the others with Control held
            size_t previewed;
        };
        for (const Selection& selection :
             {Selection{{3, 0}, 130}, Selection{{0, 4, 2}, 140}, Selection{{2}, 120}}) {
            EXPECT_EQ(previewAfter([&] {
                          for (size_t click = 0; click < selection.clicks.size(); ++click) {
                              clickRow(selection.clicks[click],
                                       click == 0 ? Qt::NoModifier : Qt::ControlModifier);
                          }
                      }),
                      served(selection.previewed));
            EXPECT_EQ(list()->GetSelectedCount(), static_cast<int>(selection.clicks.size()));
        }

        clickRow(1);
        clickRow(3, Qt::ControlModifier);
        answers.saveAnswer = answerFor(saved / "chosen.swf");
        clickButton(IDC_LOCAL_SAVE);
        EXPECT_EQ(readFile(saved / "chosen.swf"), movieBytes(130));
        EXPECT_EQ(rowTexts(), texts);
        EXPECT_TRUE(answers.messages.empty());
    });
}

// Moving the selection with the keyboard previews nothing, nor does a click that leaves no row selected: the
// preview stays on its start page, and the only movie it ever loads is the one of the clicked row.
TEST_F(LocalFlashPage, OnlyAClickOnARowPreviews) {
    for (int n = 0; n < 4; ++n) {
        cacheMovie("C/X/k" + std::to_string(n) + ".swf", 200 + n);
    }
    run([&] {
        QSignalSpy addresses(view(), &QWebEngineView::urlChanged);
        list()->setFocus(Qt::OtherFocusReason);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Space}) {
            QTest::keyClick(list(), key);
            flushEvents();
        }
        EXPECT_EQ(list()->GetSelectedCount(), 1);
        const QRect lastRow = list()->visualRect(list()->model()->index(3, 0));
        ASSERT_LT(lastRow.bottom() + 10, list()->viewport()->height());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          lastRow.center() + QPoint(0, 10 + lastRow.height()));
        flushEvents();
        EXPECT_EQ(list()->GetSelectedCount(), 0);
        EXPECT_EQ(view()->url(), START_PAGE);

        EXPECT_EQ(previewAfter([&] { clickRow(0); }), served(200));
        const QString clicked = movieToken();
        for (const QList<QVariant>& change : addresses) {
            EXPECT_EQ(QUrlQuery(change.at(0).toUrl()).queryItemValue(QStringLiteral("movie")), clicked);
        }
    });
}

struct SaveCase {
    const char* label;
    const char* answer;    // the file the Save dialog answers, in the saving folder; "" cancels
    const char* existing;  // what that file held before; nullptr when it did not exist
};

TEST_F(LocalFlashPage, SaveCopiesTheMovieWhereTheDialogSays) {
    const std::string movie = cacheMovie("C/X/only.swf", 5000);
    const SaveCase cases[] = {
        {"a new file", "new.swf", nullptr},
        {"a file that exists (the dialog has asked)", "old.swf", "old contents"},
        {"a name with spaces and UTF-8", "mon film préféré.swf", nullptr},
        {"cancelled", "", nullptr},
    };
    run([&] {
        clickRow(0);
        for (const SaveCase& c : cases) {
            SCOPED_TRACE(c.label);
            if (c.existing != nullptr) {
                writeFile(saved / c.answer, c.existing);
            }
            answers.saveAnswer = *c.answer != '\0' ? answerFor(saved / fs::u8path(c.answer)) : QString();
            answers.saveDialogs.clear();
            clickButton(IDC_LOCAL_SAVE);
            ASSERT_EQ(answers.saveDialogs.size(), 1u);
            EXPECT_EQ(answers.saveDialogs[0].parent, &page);
            EXPECT_EQ(answers.saveDialogs[0].text, QStringLiteral("Save as  (*.swf)"));
            EXPECT_EQ(answers.saveDialogs[0].detail, QStringLiteral("SWF"));
            if (*c.answer != '\0') {
                EXPECT_EQ(readFile(saved / fs::u8path(c.answer)), movie);
            }
        }
        EXPECT_EQ(namesIn(saved), (std::set<std::string>{"mon film préféré.swf", "new.swf", "old.swf"}));
        EXPECT_TRUE(answers.messages.empty());
    });
}

TEST_F(LocalFlashPage, SaveWithNothingSelectedWarns) {
    cacheMovie("C/X/only.swf", 100);
    run([&] {
        clickButton(IDC_LOCAL_SAVE);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, QStringLiteral("Please select a file to save"));
        EXPECT_EQ(answers.messages[0].detail, QStringLiteral("Warning"));
        EXPECT_EQ(answers.messages[0].icon, Dialogs::Icon::Error);
        EXPECT_EQ(answers.messages[0].parent, &page);
        EXPECT_TRUE(answers.saveDialogs.empty());
        EXPECT_TRUE(namesIn(saved).empty());
    });
}

// Save All copies every row from the top into the chosen folder, replacing what is there without asking;
// of two rows with one name the lower one's file stays. A source that vanished and a destination that
// cannot be created are reported in the application's box, and the next row follows.
TEST_F(LocalFlashPage, SaveAllCopiesEveryRowAndGoesOnAfterAFailure) {
    const std::string lower = cacheMovie("C/X1/dup.swf", 300, 'A');
    cacheMovie("C/X2/dup.swf", 300, 'B');
    cacheMovie("C/X2/gone.swf", 301);
    const std::string replacing = cacheMovie("C/X3/replace.swf", 302);
    cacheMovie("C/X3/blocked.swf", 303);
    const std::string last = cacheMovie("C/X4/last.swf", 304);
    writeFile(saved / "replace.swf", "old contents");
    fs::create_directories(saved / "blocked.swf");

    run([&] {
        const std::vector<QStringList> rows = rowTexts();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[0][0], QStringLiteral("last.swf"));
        EXPECT_EQ(rows[5][2], QString::fromStdString((cache / "C" / "X1" / "dup.swf").string()));
        fs::remove(cache / "C" / "X2" / "gone.swf");

        answers.folderAnswer = answerFor(saved);
        clickButton(IDC_LOCAL_SAVE_ALL);

        ASSERT_EQ(answers.folderDialogs.size(), 1u);
        EXPECT_EQ(answers.folderDialogs[0].text, QStringLiteral("Select Add Folder."));
        EXPECT_EQ(answers.folderDialogs[0].parent, &page);
        EXPECT_EQ(readFile(saved / "last.swf"), last);
        EXPECT_EQ(readFile(saved / "replace.swf"), replacing);
        EXPECT_EQ(readFile(saved / "dup.swf"), lower);
        EXPECT_TRUE(fs::is_directory(saved / "blocked.swf"));
        EXPECT_EQ(namesIn(saved),
                  (std::set<std::string>{"blocked.swf", "dup.swf", "last.swf", "replace.swf"}));

        // One box per failure, in row order: the message first, then the file and the reason.
        const QStringList expected[] = {
            {QStringLiteral("create write file failure!"),
             QString::fromStdString((saved / "blocked.swf").string()) + QStringLiteral(": is a folder")},
            {QStringLiteral("read file can not open !"),
             QString::fromStdString((cache / "C" / "X2" / "gone.swf").string()) +
                 QStringLiteral(": No such file or directory")},
        };
        ASSERT_EQ(answers.messages.size(), std::size(expected));
        for (size_t n = 0; n < std::size(expected); ++n) {
            EXPECT_EQ(answers.messages[n].text.split(QLatin1Char('\n')), expected[n]);
            EXPECT_EQ(answers.messages[n].detail, QStringLiteral("Corvelle"));
            EXPECT_EQ(answers.messages[n].icon, Dialogs::Icon::Exclamation);
            EXPECT_EQ(answers.messages[n].parent, &host);
        }

        // Cancelling the folder chooser copies nothing.
        fs::remove_all(saved);
        fs::create_directories(saved);
        answers.folderAnswer.clear();
        clickButton(IDC_LOCAL_SAVE_ALL);
        EXPECT_EQ(answers.folderDialogs.size(), 2u);
        EXPECT_TRUE(namesIn(saved).empty());
    });
}

// A write that fails once both files are open (here a file size limit, as a full disk would) abandons the
// copy: the box names the file and the reason, the destination keeps what it held, and Save All copies no
// further rows.
TEST_F(LocalFlashPage, AWriteErrorAbandonsTheCopy) {
    constexpr size_t LIMIT = 64 * 1024;
    const std::string small = cacheMovie("C/X/a.swf", 1000);
    cacheMovie("C/X/big.swf", 4 * LIMIT);
    cacheMovie("C/X/c.swf", 1000);
    writeFile(saved / "big.swf", "old contents");
    const std::string bigTarget = (saved / "big.swf").string();

    run([&] {
        ASSERT_EQ(list()->GetItemCount(), 3);
        answers.folderAnswer = answerFor(saved);
        answers.saveAnswer = answerFor(saved / "big.swf");
        {
            const test::FileSizeLimit limit(LIMIT);
            clickButton(IDC_LOCAL_SAVE_ALL);
            clickRow(1);
            clickButton(IDC_LOCAL_SAVE);
        }
        EXPECT_EQ(namesIn(saved), (std::set<std::string>{"a.swf", "big.swf"}));
        EXPECT_EQ(readFile(saved / "a.swf"), small);
        EXPECT_EQ(readFile(saved / "big.swf"), "old contents");

        ASSERT_EQ(answers.messages.size(), 2u);
        const QStringList saveAll = answers.messages[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(saveAll.size(), 2);
        EXPECT_TRUE(saveAll[0].startsWith(QString::fromStdString(bigTarget + ": cannot write the file: ")))
            << saveAll[0].toStdString();
        EXPECT_EQ(saveAll[1],
                  QStringLiteral("Save All stopped at movie 2 of 3; the movies after it were not copied."));
        EXPECT_EQ(answers.messages[1].text, saveAll[0]);
        for (const auto& shown : answers.messages) {
            EXPECT_EQ(shown.detail, QStringLiteral("Corvelle"));
            EXPECT_EQ(shown.parent, &host);
        }
    });
}

// A long Save All shows its progress; Cancel, or Escape in the progress window, stops it before the
// next movie.
TEST_F(LocalFlashPage, SaveAllShowsProgressAndCancelStopsIt) {
    for (int n = 0; n < 5; ++n) {
        cacheMovie("C/X/p" + std::to_string(n) + ".swf", 500 + n);
    }
    run([&] {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(escape ? "Escape" : "Cancel");
            fs::remove_all(saved);
            fs::create_directories(saved);
            QStringList labels;
            QPointer<QProgressDialog> progress;
            QTimer watch;
            watch.setInterval(0);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                progress = page.findChild<QProgressDialog*>();
                if (progress == nullptr || !progress->isVisible()) {
                    return;
                }
                EXPECT_EQ(progress->windowTitle(), QStringLiteral("Save All"));
                EXPECT_TRUE(progress->isModal());
                if (labels.isEmpty() || labels.last() != progress->labelText()) {
                    labels.append(progress->labelText());
                }
                if (progress->labelText().startsWith(QStringLiteral("Copying 3 of 5"))) {
                    auto* cancel = progress->findChild<QAbstractButton*>();
                    ASSERT_NE(cancel, nullptr);
                    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
                    if (escape) {
                        // The key goes where a user's would: to the focused control of the progress window.
                        QWidget* focused = QApplication::focusWidget();
                        QTest::keyClick(
                            focused != nullptr && focused->window() == progress ? focused : progress.data(),
                            Qt::Key_Escape);
                    } else {
                        QTest::mouseClick(cancel, Qt::LeftButton);
                    }
                }
            });
            watch.start();
            answers.folderAnswer = answerFor(saved);
            clickButton(IDC_LOCAL_SAVE_ALL);
            watch.stop();

            EXPECT_TRUE(labels.contains(QStringLiteral("Copying 3 of 5: p2.swf")))
                << labels.join(u'|').toStdString();
            EXPECT_EQ(namesIn(saved), (std::set<std::string>{"p0.swf", "p1.swf"}));
            EXPECT_EQ(page.findChild<QProgressDialog*>(), nullptr);
            EXPECT_TRUE(answers.messages.empty());
        }
    });
}

// Movies in the entries that Chromium and Firefox wrote are rows like the others; the preview plays the
// movie out of the entry, Save copies the movie (not the entry), and the tooltip gives the address it came
// from.
TEST_F(LocalFlashPage, MoviesInBrowserCacheEntriesArePreviewedAndSaved) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const fs::path fixtures = test::projectTestData() / "browser-cache";
    const fs::path chromium = cache / "chromium" / "Default" / "Cache" / "Cache_Data";
    const fs::path firefox = cache / "mozilla" / "firefox" / "p.default" / "cache2" / "entries";
    fs::create_directories(chromium);
    fs::create_directories(firefox);
    fs::copy(fixtures / "chromium" / "Cache_Data", chromium, fs::copy_options::recursive);
    fs::copy(fixtures / "firefox" / "cache2" / "entries", firefox, fs::copy_options::recursive);
    const struct {
        fs::path entry;
        const char* name;
        const char* url;
    } movies[] = {
        {chromium / "848c6d2fe35f69c7_0", "shumway-pac.swf", "http://127.0.0.1:8731/gz/shumway-pac.swf"},
        {firefox / "CDF1E3FE11F15A378928E440FBB8A4CB108BC5CD", "ruffle-avm1-gradient-fill.swf",
         "http://127.0.0.1:8731/br/ruffle-avm1-gradient-fill.swf"},
    };
    run([&] {
        for (const auto& movie : movies) {
            SCOPED_TRACE(movie.name);
            const std::string served = readFile(test::sharedTestData() / "movies" / movie.name);
            int row = -1;
            for (int index = 0; index < list()->GetItemCount(); ++index) {
                if (list()->itemBytes(index, 2) == QByteArray::fromStdString(movie.entry.string())) {
                    row = index;
                }
            }
            ASSERT_GE(row, 0) << "not listed";
            EXPECT_EQ(list()->GetItemText(row, 0), QString::fromUtf8(movie.name));
            EXPECT_EQ(list()->GetItemText(row, 1), QString::number(served.size()));
            EXPECT_TRUE(list()
                            ->model()
                            ->index(row, 0)
                            .data(Qt::ToolTipRole)
                            .toString()
                            .startsWith(QString::fromUtf8(movie.url) + QStringLiteral("\n")));

            EXPECT_EQ(previewAfter([&] { clickRow(row); }), LocalFlashPage::served(served.size()));
            answers.saveAnswer = answerFor(saved / movie.name);
            clickButton(IDC_LOCAL_SAVE);
            EXPECT_TRUE(readFile(saved / movie.name) == served);
        }
        EXPECT_TRUE(answers.messages.empty());
    });
}

// A name that is not UTF-8, in a folder whose name is not either, shows as readable text and is previewed,
// saved and copied under its real bytes.
TEST_F(LocalFlashPage, ANameThatIsNotUtf8IsPreviewedAndCopiedByteForByte) {
    const std::string folderName = "d\xFCr";
    const std::string name = "caf\xE9.swf";
    const std::string movie = cacheMovie(fs::path("C") / folderName / name, 777);
    run([&] {
        ASSERT_EQ(list()->GetItemCount(), 1);
        EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("café.swf"));
        EXPECT_EQ(list()->GetItemText(0, 2),
                  QString::fromStdString(cache.string()) + QStringLiteral("/C/dür/café.swf"));
        EXPECT_EQ(list()->itemBytes(0, 0).toStdString(), name);
        EXPECT_EQ(list()->itemBytes(0, 2).toStdString(), (cache / "C" / folderName / name).string());

        EXPECT_EQ(previewAfter([&] { clickRow(0); }), served(movie.size()));

        answers.saveAnswer = answerFor(saved / "one.swf");
        clickButton(IDC_LOCAL_SAVE);
        EXPECT_EQ(readFile(saved / "one.swf"), movie);

        answers.folderAnswer = answerFor(saved);
        clickButton(IDC_LOCAL_SAVE_ALL);
        EXPECT_EQ(readFile(saved / name), movie);
        EXPECT_TRUE(answers.messages.empty());
    });
}

struct UnlocatedCase {
    const char* label;
    std::string registry;  // the values of the shell folders' key, or a file that removes the key
};

class LocalFlashPageWithoutCache : public LocalFlashPage,
                                   public ::testing::WithParamInterface<UnlocatedCase> {};

// When the cache folder cannot be located the list stays empty and no message is shown, but the preview
// is there, on its start page; Save warns, Save All asks for a folder and copies nothing.
TEST_P(LocalFlashPageWithoutCache, ListsNothingAndStillPreviews) {
    cacheMovie("C/X/there.swf", 100);
    cacheMovie("C/X/also.swf", 100);
    writeFile(root / "xdg-cache" / "C" / "X" / "fallback.swf", movieBytes(100));
    if (GetParam().registry.rfind("REGEDIT", 0) == 0) {
        writeFile(root / "config" / "corvelle" / "registry.reg", GetParam().registry);
    } else {
        writeRegistry(GetParam().registry);
    }
    run([&] {
        EXPECT_EQ(list()->GetItemCount(), 0);
        EXPECT_EQ(list()->columnCount(), 3);
        EXPECT_TRUE(view()->isVisible());
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            EXPECT_NE(label->text(), QStringLiteral("Static"));
        }
        EXPECT_TRUE(answers.messages.empty());

        clickButton(IDC_LOCAL_SAVE);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, QStringLiteral("Please select a file to save"));
        answers.folderAnswer = answerFor(saved);
        clickButton(IDC_LOCAL_SAVE_ALL);
        EXPECT_EQ(answers.folderDialogs.size(), 1u);
        EXPECT_TRUE(namesIn(saved).empty());
        EXPECT_EQ(view()->url(), START_PAGE);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Registry, LocalFlashPageWithoutCache,
    ::testing::Values(UnlocatedCase{"the value deleted", "\"Cache\"=-\n"},
                      UnlocatedCase{"a number in place of a path", "\"Cache\"=dword:00000001\n"},
                      UnlocatedCase{
                          "the key deleted",
                          "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                          "Explorer]\n"}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
