// The page host wearing a theme: ApplySkin's frame and its choice of push buttons, closing through the
// close button, and a host whose theme cannot be loaded.
#include <functional>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "controls/TreeCtrl.h"
#include "res/ResourceIds.h"
#include "skin/SkinButton.h"
#include "tests/skin/FrameTheme.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

class SkinnedHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.RegisterPage(web, QStringLiteral("Web flash")));
        ASSERT_TRUE(host.RegisterPage(local, QStringLiteral("Local flash")));
        host.SetDialogTitle(QStringLiteral("Corvelle"));
    }

    // Runs the host with the theme; the script runs once it is up. A script that leaves it open has it
    // ended with IDOK.
    int run(const QString& theme, const std::function<void()>& script) {
        host.SetThemeFile(theme);
        QTimer::singleShot(0, &host, [&] {
            if (QTest::qWaitForWindowActive(&host)) {
                script();
            } else {
                ADD_FAILURE() << "the host never became active";
            }
            if (host.isVisible()) {
                host.EndDialog(IDOK);
            }
        });
        return host.DoModal();
    }

    QPushButton* button(const CPageDlg& page, int id) const { return page.GetDlgItem<QPushButton>(id); }

    test::TempDir folder;
    CPageHostDlg host;
    CPageDlg web{IDD_WEB_FLASH};
    CPageDlg local{IDD_LOCAL_FLASH};
};

TEST_F(SkinnedHost, WearsTheFrameAndSkinsTheButtonsThatExist) {
    const int result = run(test::writeFrameTheme(folder.path()), [&] {
        EXPECT_TRUE(host.frameSkin().IsHooked());
        EXPECT_TRUE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(host.clientRect().topLeft(), QPoint(test::TEST_LEFT_BORDER, test::TEST_TOP_BAR));
        EXPECT_TRUE(host.pushButtonSkin().loaded);
        for (const int id : {IDC_GO, IDC_WEB_SAVE, IDC_WEB_SAVE_ALL}) {
            EXPECT_NE(FindSkinButton(button(web, id)), nullptr) << id;  // "Go" is the default button
        }
        // A button skinned already keeps its one skin.
        CSkinButton* go = FindSkinButton(button(web, IDC_GO));
        CPageHostDlg::AttachSkinButton(button(web, IDC_GO), &host);
        EXPECT_EQ(FindSkinButton(button(web, IDC_GO)), go);
        EXPECT_EQ(go->nextHook(), nullptr);

        // Only plain and default push buttons are skinned.
        auto* checkable = new QPushButton(web.clientArea());
        checkable->setCheckable(true);
        auto* flat = new QPushButton(web.clientArea());
        flat->setFlat(true);
        auto* box = new QCheckBox(web.clientArea());
        for (QWidget* other : std::initializer_list<QWidget*>{checkable, flat, box}) {
            CPageHostDlg::SkinChildButton(other, &host);
            EXPECT_EQ(FindSkinButton(other), nullptr);
        }

        // The page shown later keeps the plain look.
        auto* tree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        tree->SelectItem(tree->GetNextSiblingItem(tree->GetRootItem()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return local.hasWindow() && local.isVisible(); }));
        EXPECT_EQ(FindSkinButton(button(local, IDC_LOCAL_SAVE)), nullptr);
        EXPECT_TRUE(button(local, IDC_LOCAL_SAVE)->mask().isEmpty());

        // The close button ends the host.
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(host.width() - 6, 3));
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SkinnedHost, WithoutItsThemeKeepsTheWindowSystemsFrameAndWorks) {
    const int result = run(QString::fromStdString((folder / "missing.ini").string()), [&] {
        EXPECT_FALSE(host.frameSkin().loaded);
        EXPECT_FALSE(host.frameSkin().IsHooked());
        EXPECT_FALSE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(host.clientRect(), host.rect());
        QPushButton* save = button(web, IDC_WEB_SAVE_ALL);
        QSignalSpy clicks(save, &QPushButton::clicked);
        QTest::mouseMove(save, QPoint(5, 5));
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(clicks.count(), 1);
        host.close();
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace corvelle
