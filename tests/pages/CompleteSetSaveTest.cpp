#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "movie/Manifest.h"
#include "platform/Settings.h"
#include "tests/movie/MovieBuilder.h"
#include "tests/pages/WebFlashPageFixture.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::localName;
using test::qs;
using test::WebFlashPage;

// A movie whose first frame loads a child into level 1 and a file that is not there into level 2.
std::string parentMovie() {
    return test::stageMovie(400, 400, 0xffffff,
                            test::doAction(test::getUrl("parts/child.swf", "_level1") +
                                           test::getUrl("parts/gone.swf", "_level2")));
}

std::string childMovie() {
    return test::stageMovie(400, 400, 0x000000, test::filledRectangle(1, 400, 400, 0x0000ff));
}

QString rowToolTip(const CListCtrl& list, int row) {
    return list.model()->data(list.model()->index(row, 1), Qt::ToolTipRole).toString();
}

class CompleteSave : public WebFlashPage {
protected:
    void scanTheGame() {
        site.add("/site/movies/parent.swf", parentMovie());
        site.add("/site/movies/parts/child.swf", childMovie());
        site.add("/site/index.html", test::moviePage({"movies/parent.swf"}));
        scan(site.typed("/site/index.html"));
        ASSERT_EQ(list()->GetItemCount(), 1);
    }

    QCheckBox* withFiles() const { return page.GetDlgItem<QCheckBox>(IDC_WEB_WITH_FILES); }

    // The set in folder holds the movie and its child, laid out and listed as the command line saves them.
    void expectTheSet(const fs::path& folder) {
        const fs::path content = folder / "content" / "127.0.0.1" / "site" / "movies";
        EXPECT_EQ(test::readFile(content / "parent.swf"), parentMovie());
        EXPECT_EQ(test::readFile(content / "parts" / "child.swf"), childMovie());
        EXPECT_FALSE(fs::exists(content / "parts" / "gone.swf"));
        const Result<SavedSet> set = SavedSet::open(folder);
        ASSERT_TRUE(set.ok()) << set.reason;
        EXPECT_EQ(set.value.fileFor(site.url("/site/movies/parts/child.swf")),
                  content / "parts" / "child.swf");
    }
};

// Ticked, Save writes the selected movie's complete set into the folder chosen, tells which named file
// could not be had and where the set went, and the row's tooltip says how many files the movie loads.
TEST_F(CompleteSave, SaveWritesTheMovieWithTheFilesItLoads) {
    run([&] {
        scanTheGame();
        const fs::path folder = home / "games";
        fs::create_directories(folder);
        withFiles()->click();
        ASSERT_TRUE(withFiles()->isChecked());
        selectRow(0);
        answers.folderAnswers.push_back(qs(localName(folder)));
        click(IDC_WEB_SAVE);
        EXPECT_TRUE(answers.saveAsked.empty());
        ASSERT_EQ(answers.folderTitles.size(), 1U);
        expectTheSet(folder);
        ASSERT_EQ(answers.messages.size(), 1U);
        const QString text = answers.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("2 files were saved in games."))) << text.toStdString();
        // Named against the page first, as the player names it.
        EXPECT_TRUE(text.contains(QStringLiteral("1 file could not be had:\n") +
                                  qs(site.url("/site/parts/gone.swf")) + QStringLiteral(": HTTP 404")))
            << text.toStdString();
        EXPECT_EQ(answers.messages[0].icon, Dialogs::Icon::Information);
        EXPECT_TRUE(rowToolTip(*list(), 0).endsWith(QStringLiteral("\nSaved with the 1 file it loads")))
            << rowToolTip(*list(), 0).toStdString();
    });
}

// Unticked, Save asks for a file name as it always did; the box is remembered the next time the page opens.
TEST_F(CompleteSave, TheBoxIsRememberedAndUntickedSavesAsBefore) {
    run([&] {
        scanTheGame();
        EXPECT_FALSE(withFiles()->isChecked());
        selectRow(0);
        answers.saveAnswers.push_back(qs(localName(home / "one.swf")));
        click(IDC_WEB_SAVE);
        EXPECT_EQ(answers.saveAsked.size(), 1U);
        EXPECT_TRUE(answers.folderTitles.empty());
        EXPECT_EQ(test::readFile(home / "one.swf"), parentMovie());
        withFiles()->click();
    });
    EXPECT_TRUE(Settings().getBool("Save", "WithLoadedFiles", false));
    CWebFlashDlg again;
    ASSERT_TRUE(again.Create(IDD_WEB_FLASH, nullptr));
    EXPECT_TRUE(again.GetDlgItem<QCheckBox>(IDC_WEB_WITH_FILES)->isChecked());
}

// The folder chooser is Qt's own here: Save All takes the folder chosen in it, and the box at the end is the
// real one too.
TEST_F(CompleteSave, SaveAllTakesTheFolderChosenInTheRealChooser) {
    setDialogs(nullptr);
    const fs::path folder = home / "chosen";
    fs::create_directories(folder);
    run([&] {
        scanTheGame();
        withFiles()->click();
        bool chosen = false;
        QString told;
        QTimer::singleShot(0, &page, [&] {
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                10000));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QTimer::singleShot(10000, dialog, [dialog] { dialog->reject(); });
            // The folder's name typed in the folder above it, then the dialog's button.
            dialog->setDirectory(qs(localName(folder.parent_path())));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("chosen"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            QTest::mouseClick(choose, Qt::LeftButton);
            chosen = true;
        });
        // Then the box that tells where the set went, answered when it shows.
        QTimer boxWatch;
        QObject::connect(&boxWatch, &QTimer::timeout, &page, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        boxWatch.start(50);
        click(IDC_WEB_SAVE_ALL);
        boxWatch.stop();
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(told.startsWith(QStringLiteral("2 files were saved in chosen."))) << told.toStdString();
        expectTheSet(folder);
    });
}

}  // namespace
}  // namespace corvelle
