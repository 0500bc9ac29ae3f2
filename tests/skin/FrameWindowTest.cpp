// The frame on a real dialog, driven with the mouse: the caption buttons, closing, maximizing and
// restoring, the caption's double click, activation, the window's shape and its client area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "controls/Dialog.h"
#include "controls/WindowMessages.h"
#include "res/ResourceIds.h"
#include "skin/SkinFrame.h"
#include "tests/skin/FrameTheme.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::Source;
using test::sourceOf;
using enum test::TestImage;

constexpr unsigned SIZABLE_WITH_BOXES = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

class FrameWindow : public ::testing::Test {
protected:
    void TearDown() override { dialog.DestroyWindow(); }

    // The host's template as a top-level dialog with the styles added, the test theme's frame on it.
    void show(unsigned addStyles, const QString& theme = QString()) {
        ASSERT_TRUE(dialog.Create(IDD_PAGE_HOST, nullptr));
        dialog.ModifyStyle(0, addStyles);
        ASSERT_TRUE(frame.LoadTheme(theme.isEmpty() ? test::writeFrameTheme(folder.path()) : theme));
        ASSERT_TRUE(frame.InstallOn(&dialog));
        dialog.SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    int width() const { return dialog.width(); }
    // Points of the window: the caption buttons' middles and a point of the caption.
    QPoint closeButton() const { return {width() - 6, 3}; }
    QPoint maximizeButton() const { return {width() - 11, 3}; }
    QPoint minimizeButton() const { return {width() - 16, 3}; }
    QPoint caption() const { return {width() / 2, 5}; }

    // What the window shows at the point once its pending paints are done (not a fresh rendering).
    Source pixelSource(const QPoint& point) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage shown = dialog.screen()->grabWindow(dialog.winId()).toImage();
        return sourceOf(shown.pixel(point));
    }

    // The window as it shows now, once its pending paints are done.
    QImage shown() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return dialog.screen()->grabWindow(dialog.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    test::TempDir folder;
    CDialog dialog{IDD_PAGE_HOST};
    CSkinFrame frame;
};

TEST_F(FrameWindow, ShapesTheWindowAroundItsClientArea) {
    show(0);
    const QSize client = dialog.clientArea()->size();
    EXPECT_EQ(dialog.clientRect(), QRect(QPoint(2, 6), client));
    EXPECT_EQ(dialog.size(), client + QSize(5, 8));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The title bar's key pixels are not part of the window.
    const QRegion shape = dialog.mask();
    for (const QPoint key :
         {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(width() - 4, 0), QPoint(width() - 1, 0)}) {
        EXPECT_FALSE(shape.contains(key)) << key.x();
    }
    EXPECT_TRUE(shape.contains(QPoint(2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(width() - 1, 1)));
    EXPECT_TRUE(shape.contains(QPoint(0, dialog.height() - 1)));

    // Hidden and shown again, the window keeps its place and size.
    const QRect before = dialog.geometry();
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.geometry(), before);
}

TEST_F(FrameWindow, CaptionButtonsHoverPressAndLetTheReleaseDecide) {
    show(SIZABLE_WITH_BOXES);
    QTest::mouseMove(&dialog, closeButton());
    EXPECT_EQ(frame.hoverCode, HTCLOSE);
    EXPECT_EQ(pixelSource(closeButton()), (Source{CLOSE_IMAGE, 10, 2}));

    QTest::mousePress(&dialog, Qt::LeftButton, {}, closeButton());
    EXPECT_EQ(frame.pressedCode, HTCLOSE);
    EXPECT_EQ(pixelSource(closeButton()), (Source{CLOSE_IMAGE, 6, 2}));

    // Pressed on close, released over the client area: nothing, and the button no longer looks pressed.
    QTest::mouseMove(&dialog, QPoint(width() / 2, 100));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(width() / 2, 100));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(frame.pressedCode, 0);
    EXPECT_EQ(pixelSource(closeButton()), (Source{CLOSE_IMAGE, 10, 2}));

    // Pressed on close, released over the caption: nothing.
    QTest::mouseMove(&dialog, closeButton());
    QTest::mousePress(&dialog, Qt::LeftButton, {}, closeButton());
    QTest::mouseMove(&dialog, caption());
    EXPECT_EQ(frame.hoverCode, HTCAPTION);
    EXPECT_EQ(frame.pressedCode, 0);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, caption());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(pixelSource(closeButton()), (Source{CLOSE_IMAGE, 2, 2}));

    // Pressed on minimize, released over close: the window closes.
    QTest::mouseMove(&dialog, minimizeButton());
    EXPECT_EQ(pixelSource(minimizeButton()), (Source{MINIMIZE_IMAGE, 10, 2}));
    QTest::mousePress(&dialog, Qt::LeftButton, {}, minimizeButton());
    QTest::mouseMove(&dialog, closeButton());
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, closeButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
}

TEST_F(FrameWindow, TheMaximizeButtonMaximizesAndRestores) {
    show(SIZABLE_WITH_BOXES);
    const QRect normal = dialog.geometry();
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, maximizeButton());
    EXPECT_EQ(frame.windowState, WINDOW_MAXIMIZED);
    EXPECT_EQ(dialog.geometry(), dialog.screen()->availableGeometry());
    EXPECT_EQ(frame.normalRect, normal);
    EXPECT_FALSE(dialog.isMaximized());
    EXPECT_EQ(pixelSource(maximizeButton()), (Source{RESTORE_IMAGE, 2, 2}));
    EXPECT_EQ(frame.hoverCode, 0);

    // Maximized, the caption does not move the window.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, caption());
    QTest::mouseMove(&dialog, caption() + QPoint(40, 40));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, caption() + QPoint(40, 40));
    EXPECT_EQ(dialog.geometry(), dialog.screen()->availableGeometry());

    // The pointer still over the button that restores now: its hover look shows at the first move.
    QTest::mouseMove(&dialog, maximizeButton());
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, maximizeButton());
    EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
    EXPECT_EQ(dialog.geometry(), normal);
    QTest::mouseMove(&dialog, maximizeButton() + QPoint(1, 0));
    EXPECT_EQ(pixelSource(maximizeButton()), (Source{MAXIMIZE_IMAGE, 10, 2}));
    // Pressed, then moved within the button: the hover look again.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, maximizeButton());
    EXPECT_EQ(pixelSource(maximizeButton()), (Source{MAXIMIZE_IMAGE, 6, 2}));
    QTest::mouseMove(&dialog, maximizeButton() + QPoint(1, 0));
    EXPECT_EQ(pixelSource(maximizeButton()), (Source{MAXIMIZE_IMAGE, 10, 2}));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, maximizeButton() + QPoint(1, 0));
}

TEST_F(FrameWindow, DoubleClickOnTheCaptionMaximizesOnlyASizableWindow) {
    for (const unsigned styles : {0u, SIZABLE_WITH_BOXES}) {
        SCOPED_TRACE(styles);
        show(styles);
        const QRect normal = dialog.geometry();
        test::doubleClick(&dialog, caption());
        const bool sizable = styles != 0;
        EXPECT_EQ(frame.windowState, sizable ? WINDOW_MAXIMIZED : WINDOW_NORMAL);
        EXPECT_EQ(dialog.geometry(), sizable ? dialog.screen()->availableGeometry() : normal);
        test::doubleClick(&dialog, caption());
        EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
        EXPECT_EQ(dialog.geometry(), normal);
        dialog.DestroyWindow();
    }
}

TEST_F(FrameWindow, SystemMenuCommandsMaximizeRestoreAndMinimize) {
    show(SIZABLE_WITH_BOXES);
    const QRect normal = dialog.geometry();
    EXPECT_TRUE(frame.HandleMenuCommand(SC_MAXIMIZE, 0));
    EXPECT_EQ(frame.windowState, WINDOW_MAXIMIZED);
    EXPECT_EQ(dialog.geometry(), dialog.screen()->availableGeometry());
    // Maximizing again keeps the rectangle to restore.
    EXPECT_TRUE(frame.HandleMenuCommand(SC_MAXIMIZE, 0));
    EXPECT_EQ(frame.normalRect, normal);

    EXPECT_TRUE(frame.HandleMenuCommand(SC_MINIMIZE, 0));
    EXPECT_EQ(frame.windowState, WINDOW_MINIMIZED);
    EXPECT_EQ(frame.stateBeforeMinimize, WINDOW_MAXIMIZED);
    // Restored (as from the task bar), it comes back over the work area.
    SendMessage(&dialog, WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ(frame.windowState, WINDOW_MAXIMIZED);
    EXPECT_FALSE(dialog.isMinimized());

    EXPECT_TRUE(frame.HandleMenuCommand(SC_RESTORE, 0));
    EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
    EXPECT_EQ(dialog.geometry(), normal);

    // A control's notification, and a command that is not an item of the menu, are not the menu's.
    EXPECT_FALSE(frame.HandleMenuCommand(SC_MAXIMIZE, 1));
    EXPECT_FALSE(frame.HandleMenuCommand(0x1234, 0));
    EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
}

TEST_F(FrameWindow, ADialogWithoutBoxesOffersOnlyMoveAndClose) {
    show(0);
    EXPECT_FALSE(frame.HandleMenuCommand(SC_MAXIMIZE, 0));
    EXPECT_EQ(frame.windowState, WINDOW_NORMAL);
    EXPECT_TRUE(frame.HandleMenuCommand(SC_CLOSE, 0));
    EXPECT_FALSE(dialog.isVisible());
}

// A right click on the caption pops up the system menu; its Maximize item maximizes.
TEST_F(FrameWindow, TheSystemMenuPopsUpOnTheCaption) {
    show(SIZABLE_WITH_BOXES);
    std::vector<std::string> items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (const QAction* action : menu->actions()) {
            items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        QTest::keyClick(menu, Qt::Key_X);
    });
    QTest::mouseClick(&dialog, Qt::RightButton, {}, caption());
    EXPECT_EQ(items, (std::vector<std::string>{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-",
                                               "&Close"}));
    EXPECT_EQ(frame.windowState, WINDOW_MAXIMIZED);
}

TEST_F(FrameWindow, ActivationSwitchesTheStripsState) {
    show(0);
    EXPECT_TRUE(frame.active);
    EXPECT_EQ(pixelSource({5, 3}), (Source{TOP_IMAGE, 3, 3}));
    EXPECT_EQ(pixelSource({1, 20}).x, 1);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(frame.active);
    EXPECT_EQ(pixelSource({5, 3}), (Source{TOP_IMAGE, 3, 3 + test::TEST_TOP_BAR}));
    EXPECT_EQ(pixelSource({1, 20}).x, 1 + test::TEST_LEFT_BORDER);

    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(frame.active);
}

TEST_F(FrameWindow, SizingKeepsTheShapeAndTheSmallestSize) {
    show(SIZABLE_WITH_BOXES);
    WindowMessage minMax(WM_GETMINMAXINFO);
    SendMessage(&dialog, minMax);
    EXPECT_EQ(minMax.minTrackSize, QSize(12 + 4 + 6, 10 + 20));

    // The bottom-right corner dragged by the plain fallback (offscreen offers no system resize).
    const QPoint corner(width() - 1, dialog.height() - 1);
    const QSize before = dialog.size();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&dialog, corner + QPoint(30, 20));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, corner + QPoint(30, 20));
    EXPECT_EQ(dialog.size(), before + QSize(30, 20));
    EXPECT_EQ(dialog.clientArea()->size(), before + QSize(30 - 5, 20 - 8));
    EXPECT_FALSE(dialog.mask().contains(QPoint(width() - 1, 0)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(width() - 2, 0)));
    EXPECT_EQ(dialog.minimumSize(), QSize(22, 30));
}

// A new title repaints the caption at once: the title bar shows what the frame draws for the new title.
TEST_F(FrameWindow, ANewTitleRepaintsTheCaption) {
    show(0, QStringLiteral(CORVELLE_SOURCE_DIR "/res/skin/normalstyle/theme.ini"));
    const QRect box(frame.textShift, frame.textShiftVert, 200, frame.topBarHeight - frame.textShiftVert);
    dialog.setWindowTitle(QStringLiteral("First"));
    const QImage first = shown().copy(box);
    dialog.setWindowTitle(QStringLiteral("Second, a longer title"));
    const QImage second = shown().copy(box);
    EXPECT_EQ(frame.caption, QStringLiteral("Second, a longer title"));
    EXPECT_NE(first, second) << "the caption was not repainted";
    QImage drawn(dialog.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        frame.DrawFrame(painter, dialog.width(), dialog.height(), dialog.windowIcon());
    }
    EXPECT_EQ(second, drawn.copy(box));
}

}  // namespace
}  // namespace corvelle
