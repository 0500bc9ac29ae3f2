// The page host wearing a theme: ApplySkin's frame and its choice of push buttons, closing through the
// close button, and a host whose theme cannot be loaded.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "controls/TreeCtrl.h"
#include "platform/ProgramFolders.h"
#include "res/ResourceIds.h"
#include "skin/ButtonSkin.h"
#include "skin/Colour.h"
#include "skin/SkinButton.h"
#include "skin/SkinFrame.h"
#include "skin/ThemeFile.h"
#include "skin/ThemeReport.h"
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

// Standard error, sent to a file while the object lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const std::filesystem::path& file) : m_file(file) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    ~StandardErrorCapture() { restore(); }

    std::string text() {
        restore();
        std::ifstream in(m_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    std::filesystem::path m_file;
    int m_saved = -1;
};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST_F(SkinnedHost, SaysOnStandardErrorOnceWhichThemeItUsedAndWhatItReadOtherwise) {
    const QString theme = test::writeFrameTheme(folder.path());
    const std::filesystem::path ini = theme.toStdString();
    std::string text;
    {
        std::ifstream in(ini);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first value of a key counts.
    std::ofstream(ini) << "[Personality]\nTopTopHeight=-50\n[Buttons]\nLeftWidth=-20\n" << text;
    StandardErrorCapture capture(folder / "stderr.txt");
    run(theme, [&] { EXPECT_TRUE(host.frameSkin().loaded); });
    const std::string said = capture.text();
    const std::string prefix = "corvelle: theme " + theme.toStdString() + ": ";
    EXPECT_EQ(countOf(said, prefix + "used\n"), 1u) << said;
    EXPECT_EQ(countOf(said, prefix + "[Personality] TopTopHeight=-50 is out of range"), 1u) << said;
    EXPECT_EQ(countOf(said, prefix + "[Buttons] LeftWidth=-20 is out of range"), 1u) << said;
}

TEST_F(SkinnedHost, SaysOnStandardErrorThatAThemeFileIsMissing) {
    const QString theme = QString::fromStdString((folder / "themme.ini").string());
    StandardErrorCapture capture(folder / "stderr.txt");
    run(theme, [&] { EXPECT_FALSE(host.frameSkin().loaded); });
    const std::string said = capture.text();
    EXPECT_EQ(countOf(said, "corvelle: theme " + theme.toStdString() +
                                ": not used, there is no such file; the window keeps its plain frame\n"),
              1u)
        << said;
}

// The themes we ship, read through the loader as the program reads them (the default one found by its
// relative path in the data folder beside the program): every key and image is used, nothing is read
// otherwise than written, and the window wears the frame drawn from their images, not the plain one.
class ShippedTheme : public SkinnedHost, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedTheme, LoadsWholeAndDrawsTheFrameFromItsImages) {
    const QString name = QString::fromUtf8(GetParam());
    const QString dataCopy =
        QString::fromStdString((dataFolder() / "skin" / GetParam() / "theme.ini").string());
    ASSERT_TRUE(QFileInfo(dataCopy).isFile()) << dataCopy.toStdString();
    const ThemeFile file = ThemeFile::Read(dataCopy);
    CSkinFrame frame;
    ButtonSkin buttons;
    ASSERT_TRUE(frame.LoadTheme(file, dataCopy));
    ASSERT_TRUE(buttons.LoadButtonSkin(file, dataCopy));
    EXPECT_EQ(ThemeReport(dataCopy, true, file), "corvelle: theme " + dataCopy.toStdString() + ": used\n");
    for (const CSkinBitmap* image :
         {&frame.topImage, &frame.leftImage, &frame.rightImage, &frame.bottomImage, &frame.closeImage,
          &frame.maximizeImage, &frame.restoreImage, &frame.minimizeImage}) {
        EXPECT_FALSE(image->IsEmpty());
    }
    const QImage top(QFileInfo(dataCopy).dir().filePath(QStringLiteral("top.png")));
    ASSERT_FALSE(top.isNull());

    // The default theme is the one the host finds by itself.
    run(name == QLatin1String("normalstyle") ? QString() : dataCopy, [&] {
        EXPECT_TRUE(host.frameSkin().loaded);
        EXPECT_TRUE(host.frameSkin().IsHooked());
        EXPECT_TRUE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(host.pushButtonSkin().loaded);
        // The frame as the window draws it: the title bar's left corner, left of the small icon, is the Top
        // image's own (its active half), but for its key pixels, which are not part of the window.
        QImage shown(host.size(), QImage::Format_RGB32);
        shown.fill(Qt::black);
        {
            QPainter painter(&shown);
            host.frameSkin().DrawFrame(painter, host.width(), host.height(), QIcon());
        }
        // Most of the bar's fixed left part, from the window's edge to where the Top image's middle
        // repeats, shows the Top image's pixels (the rest: its key pixels and the small icon's place).
        const CSkinFrame& skin = host.frameSkin();
        int same = 0;
        int compared = 0;
        for (int y = 0; y < skin.topBarHeight; ++y) {
            for (int x = 0; x < skin.topMidStart; ++x) {
                same += shown.pixel(x, y) == (top.pixel(x, y) | 0xff000000u) ? 1 : 0;
                ++compared;
            }
        }
        EXPECT_GT(same * 2, compared) << same << " of " << compared;
    });
}

INSTANTIATE_TEST_SUITE_P(Themes, ShippedTheme, ::testing::Values("normalstyle", "nightstyle"),
                         [](const ::testing::TestParamInfo<const char*>& theme) {
                             return std::string(theme.param);
                         });

}  // namespace
}  // namespace corvelle
