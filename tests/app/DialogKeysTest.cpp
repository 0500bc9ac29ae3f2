/*
 * Checks that modal dialogs opened from a page still answer Enter and Escape, although the page
 * itself ignores both keys. A test runs the main window modally and starts its script from a timer
 * inside that loop. answerWithKeys then opens a dialog, which blocks in a loop of its own, while a
 * polling timer finds the dialog and sends it keys. Control comes back outwards: the dialog
 * closes, the opening call returns its result, the script checks it, and the host is closed.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "controls/Dialogs.h"
#include "res/ResourceIds.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

constexpr int DIALOG_TIMEOUT_MS = 10000;

// Runs opening, which opens a modal dialog over the page and returns once it is closed; while it is open,
// answer runs once on it, as a user's keys would. A dialog that the keys do not close is closed after a
// while, and the test fails.
void answerWithKeys(const QWidget& host, const std::function<void()>& opening,
                    const std::function<void(QWidget& dialog)>& answer) {
    bool answered = false;
    bool forced = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // The host is modal too, so it is the active modal widget until a dialog opens over it.
        if (dialog == nullptr || dialog == &host || !dialog->isVisible()) {
            return;
        }
        if (!answered) {
            // Set before the wait, because waiting handles events and lets this timer fire again;
            // otherwise the keys could be sent twice.
            answered = true;
            // A failed assertion leaves only this lambda. The dialog then stays open until the
            // deadline closes it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            answer(*dialog);
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog != nullptr && dialog != &host) {
            forced = true;
            dialog->close();
        }
    });
    // Both timers must run before opening is called, as it does not return while the dialog is
    // open.
    poll.start(20);
    deadline.start(DIALOG_TIMEOUT_MS);
    opening();
    EXPECT_TRUE(answered) << "no dialog opened";
    EXPECT_FALSE(forced) << "the keys did not close the dialog";
}

// The main window with one page, as the program shows it: the page swallows Enter and Escape, but the
// dialogs it opens keep theirs.
class DialogKeys : public ::testing::Test {
protected:
    void run(const std::function<void()>& script) {
        ASSERT_TRUE(host.RegisterPage(page, QStringLiteral("Web flash")));
        // Queued before DoModal, so that the script starts once the modal loop runs. Capturing by
        // reference works because run does not return until that loop has ended.
        QTimer::singleShot(0, &host, [&] {
            if (QTest::qWaitForWindowActive(&host)) {
                script();
            } else {
                ADD_FAILURE() << "the window never became active";
            }
            host.close();
        });
        host.DoModal();
    }

    // Declared before the host, so the page is destroyed after the host it is registered with.
    CPageDlg page{IDD_WEB_FLASH};
    CPageHostDlg host;
    test::TempDir folder;
};

TEST_F(DialogKeys, TheSaveDialogTakesANameAndEnterAndEscape) {
    run([&] {
        QString chosen;
        answerWithKeys(
            host,
            [&] {
                chosen =
                    dialogs().saveFileName(&page, QStringLiteral("Save as  (*.swf)"), QStringLiteral("SWF"));
            },
            [&](QWidget& dialog) {
                auto* files = qobject_cast<QFileDialog*>(&dialog);
                ASSERT_NE(files, nullptr);
                // The name typed below has no folder, so it is taken relative to this one.
                files->setDirectory(QString::fromStdString(folder.path().string()));
                // This is the name of the input field in Qt's own file dialog; a native dialog
                // would have no such child.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setFocus();
                QTest::keyClicks(name, QStringLiteral("tiger"));
                QTest::keyClick(name, Qt::Key_Return);
            });
        // The typed name has no suffix, so the default suffix passed above is added: "tiger"
        // becomes "tiger.SWF".
        EXPECT_EQ(chosen, QString::fromStdString((folder / "tiger.SWF").string()));

        answerWithKeys(
            host,
            [&] {
                chosen =
                    dialogs().saveFileName(&page, QStringLiteral("Save as  (*.swf)"), QStringLiteral("SWF"));
            },
            [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        // chosen still held the first answer, so an empty value shows that Escape made the second
        // call return nothing.
        EXPECT_TRUE(chosen.isEmpty());
    });
}

TEST_F(DialogKeys, TheFolderChooserTakesEnterAndEscape) {
    run([&] {
        const QString path = QString::fromStdString(folder.path().string());
        QString chosen;
        const auto choose = [&] {
            chosen = dialogs().existingFolder(&page, QStringLiteral("Select Add Folder."));
        };
        answerWithKeys(host, choose, [&](QWidget& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), QStringLiteral("Select Add Folder."));
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The chosen folder itself comes back, not its parent or an entry in it.
        EXPECT_EQ(chosen, path);

        answerWithKeys(host, choose,
                       [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        EXPECT_TRUE(chosen.isEmpty());
    });
}

TEST_F(DialogKeys, MessageBoxesCloseWithEnterAndEscape) {
    for (const auto icon : {Dialogs::Icon::Error, Dialogs::Icon::Exclamation}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Escape");
            // Every pairing of icon and key gets its own page and host, as each round runs a host
            // from opening to closing. The fixture's own pair is not used here.
            CPageDlg onePage{IDD_WEB_FLASH};
            CPageHostDlg oneHost;
            ASSERT_TRUE(oneHost.RegisterPage(onePage, QStringLiteral("Web flash")));
            QTimer::singleShot(0, &oneHost, [&] {
                ASSERT_TRUE(QTest::qWaitForWindowActive(&oneHost));
                answerWithKeys(
                    oneHost,
                    [&] {
                        dialogs().message(&onePage, QStringLiteral("Please select a file to save"),
                                          QStringLiteral("Warning"), icon);
                    },
                    [&](QWidget& dialog) {
                        EXPECT_NE(qobject_cast<QMessageBox*>(&dialog), nullptr);
                        // The key goes to whatever has the focus, as a user's would, not to a
                        // button picked by the test.
                        QTest::keyClick(QApplication::focusWidget(), key);
                    });
                oneHost.close();
            });
            oneHost.DoModal();
        }
    }
}

// The page itself still swallows both keys: Enter in it presses no button and does not end the window.
TEST_F(DialogKeys, ThePageKeepsSwallowingItsOwnEnterAndEscape) {
    run([&] {
        QWidget* control = page.GetDlgItem(IDC_ADDRESS);
        ASSERT_NE(control, nullptr);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_Escape);
        // Checked before run closes the host, so a window that is gone here was closed by one of
        // the keys.
        EXPECT_TRUE(host.isVisible());
        EXPECT_TRUE(page.isVisible());
    });
}

}  // namespace
}  // namespace corvelle
