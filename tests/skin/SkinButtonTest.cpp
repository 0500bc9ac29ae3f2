// Push buttons drawn from the test theme's face, driven with the mouse and the keyboard: which frame each
// state shows, the cut-out corner, the space bar, double clicks, and a theme without a face.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "controls/Dialog.h"
#include "res/ResourceIds.h"
#include "skin/ButtonFace.h"
#include "skin/ButtonSkin.h"
#include "skin/SkinButton.h"
#include "tests/skin/FrameTheme.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

// The centre of the 40 by 20 button that setUpWith lays out, in the button's own coordinates. It
// is both where the mouse goes and the pixel that shownFrame samples, so it has to stay clear of
// the cut-out corner.
const QPoint MIDDLE(20, 10);

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets the event go on to the widget, so a counted paint still happens.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Each test gets a fresh dialog with two buttons: the skinned one, and a plain one that takes the
// focus away from it.
class SkinnedButton : public ::testing::Test {
protected:
    void SetUp() override { setUpWith({}); }
    void TearDown() override { dialog.DestroyWindow(); }

    // The skin is loaded before the button is hooked to it. A failed ASSERT_TRUE ends only this
    // function, so SetUp must do nothing after it that relies on the dialog.
    void setUpWith(const test::FrameThemeOptions& options) {
        skin.LoadButtonSkin(test::writeFrameTheme(folder.path(), options));
        ASSERT_TRUE(dialog.Create(IDD_PAGE_HOST, nullptr));
        // The client area is the parent of both buttons and Qt deletes children with their parent,
        // so the fixture must not delete them.
        button = new QPushButton(dialog.clientArea());
        button->setGeometry(10, 10, 40, 20);
        other = new QPushButton(QStringLiteral("Other"), dialog.clientArea());
        other->setGeometry(60, 10, 40, 20);
        skinned.Hook(button);
        dialog.show();
        dialog.activateWindow();
        // A widget has the focus only while its window is active, so hasFocus and the focused
        // frame depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Moves the focus off the skinned button, which would otherwise start in the focused frame
        // instead of the normal one.
        other->setFocus();
    }

    // The frame of the face the button shows on the screen now, or -1 when it shows none.
    int shownFrame() const {
        // Repaints are posted, not immediate; they have to run before the screen is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Reads the screen, where button->grab() would make the button paint and so hide a repaint
        // that never came.
        const QImage shown = dialog.screen()->grabWindow(dialog.winId()).toImage();
        const QRgb middle = shown.pixel(button->mapTo(&dialog, MIDDLE));
        for (int frame = 0; frame < 5; ++frame) {
            if (middle == test::faceColour(frame)) {
                return frame;
            }
        }
        return -1;
    }

    // Members are destroyed in reverse order, so skinned goes before the skin whose address it was
    // given, and the folder goes last.
    test::TempDir folder;
    CDialog dialog{IDD_PAGE_HOST};
    ButtonSkin skin;
    CSkinButton skinned{&skin};
    QPushButton* button = nullptr;
    QPushButton* other = nullptr;
};

// Edges fall at frame * width / 5, rounded down. For a width of 12, frame 4 starts at 48 / 5 = 9
// and ends at 12, so the last frame takes up the remainder; five equal frames of 2 would stop at
// 10.
TEST(ButtonFace, FramesAreFifthsOfTheImage) {
    ButtonSkin wide;
    wide.image.Attach(QImage(250, 20, QImage::Format_RGB32));
    EXPECT_EQ(FaceFrameRect(wide, 1), (SkinRect{50, 0, 100, 20}));
    ButtonSkin narrow;
    narrow.image.Attach(QImage(12, 20, QImage::Format_RGB32));
    EXPECT_EQ(FaceFrameRect(narrow, 0), (SkinRect{0, 0, 2, 20}));
    EXPECT_EQ(FaceFrameRect(narrow, 4), (SkinRect{9, 0, 12, 20}));
}

// Disabled wins over the other flags, and pressed needs both hot and held. Held without hot, as
// when the mouse is dragged off, falls back to the focused frame.
TEST(ButtonFace, StateTable) {
    const struct {
        bool enabled, hot, held, focused;
        int frame;
    } states[] = {
        {true, false, false, false, FACE_NORMAL},        {true, true, true, false, FACE_PRESSED},
        {true, true, true, true, FACE_PRESSED},          {false, true, true, true, FACE_DISABLED},
        {true, true, false, false, FACE_HOT_OR_FOCUSED}, {true, false, false, true, FACE_HOT_OR_FOCUSED},
        {true, false, true, true, FACE_HOT_OR_FOCUSED},
    };
    for (const auto& state : states) {
        EXPECT_EQ(FaceFrame(state.enabled, state.hot, state.held, state.focused), state.frame)
            << state.enabled << state.hot << state.held << state.focused;
    }
}

TEST_F(SkinnedButton, ShowsTheFrameOfItsState) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    EXPECT_EQ(shownFrame(), FACE_NORMAL);
    // The face's magenta corner is cut out of the button.
    EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));
    // Probes both sides of the cut: (2, 2) is still outside the shape and (3, 0) is inside. The
    // shownFrame call above has already made the button paint, which sets the mask.
    EXPECT_FALSE(button->mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(button->mask().contains(QPoint(3, 0)));
    EXPECT_TRUE(button->mask().contains(QPoint(39, 19)));

    QTest::mouseMove(button, MIDDLE);
    EXPECT_TRUE(skinned.hot);
    EXPECT_EQ(shownFrame(), FACE_HOT_OR_FOCUSED);

    QTest::mousePress(button, Qt::LeftButton, {}, MIDDLE);
    EXPECT_TRUE(skinned.held);
    // The press also brings the focus, which is why the button shows the focused frame, not the
    // normal one, once the mouse leaves.
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(shownFrame(), FACE_PRESSED);

    // Away from the button while held: not hot, and focused.
    QTest::mouseMove(button, QPoint(100, 10));
    EXPECT_FALSE(skinned.hot);
    EXPECT_EQ(shownFrame(), FACE_HOT_OR_FOCUSED);
    QTest::mouseMove(button, MIDDLE);
    EXPECT_EQ(shownFrame(), FACE_PRESSED);
    // The button starts at (10, 10), so this point is (110, 20) in the client area, beyond the
    // other button too, which ends at x = 100. A release out here gives no click.
    QTest::mouseMove(button, QPoint(100, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(skinned.held);

    // Focused and not hot.
    EXPECT_EQ(shownFrame(), FACE_HOT_OR_FOCUSED);
    other->setFocus();
    EXPECT_EQ(shownFrame(), FACE_NORMAL);

    button->setEnabled(false);
    EXPECT_EQ(shownFrame(), FACE_DISABLED);
    button->setEnabled(true);
    EXPECT_EQ(shownFrame(), FACE_NORMAL);
}

TEST_F(SkinnedButton, PressingLeavingAndComingBackClicksOnce) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::mouseMove(button, MIDDLE);
    QTest::mousePress(button, Qt::LeftButton, {}, MIDDLE);
    QTest::mouseMove(button, QPoint(100, 10));
    QTest::mouseMove(button, MIDDLE);
    QTest::mouseRelease(button, Qt::LeftButton, {}, MIDDLE);
    EXPECT_EQ(clicks.count(), 1);
    // The release leaves the button not hot although the mouse is still over it.
    EXPECT_FALSE(skinned.hot);
}

TEST_F(SkinnedButton, TheCutOutCornerIsNotTheButton) {
    button->grab();  // the shape is set when the button paints
    // The moves are addressed to the dialog, in its coordinates, so the button's shape decides
    // whether it gets them. (1, 1) lies in the cut-out corner.
    QTest::mouseMove(&dialog,
                     dialog.clientArea()->mapTo(&dialog, button->geometry().topLeft() + QPoint(1, 1)));
    EXPECT_FALSE(skinned.hot);
    QTest::mouseMove(&dialog, dialog.clientArea()->mapTo(&dialog, button->geometry().topLeft() + MIDDLE));
    EXPECT_TRUE(skinned.hot);
}

TEST_F(SkinnedButton, ADoubleClickGivesOneCommand) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::mouseMove(button, MIDDLE);
    test::doubleClick(button, MIDDLE);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(SkinnedButton, TheSpaceBarPressesAndReleases) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(skinned.held);
    // In the state table held alone does not give the pressed frame, so the space bar has to make
    // the button hot as well, with the mouse elsewhere.
    EXPECT_EQ(shownFrame(), FACE_PRESSED);
    QTest::keyPress(button, Qt::Key_Space, Qt::NoModifier);  // the key repeats while held
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(shownFrame(), FACE_HOT_OR_FOCUSED);
    // Other keys are swallowed.
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(clicks.count(), 1);
}

// The dialog's own bookkeeping of its default button repaints the buttons whose default state it changes
// when the focus moves; with buttons it leaves alone, nothing repaints the skinned one.
TEST_F(SkinnedButton, FocusChangesDoNotRepaint) {
    button->setAutoDefault(false);
    other->setAutoDefault(false);
    // Lets paints that are already pending run before the counter is installed, so they are not
    // counted.
    QCoreApplication::processEvents();
    PaintCounter counter(button);
    button->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "focus in";
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "focus out";
}

// Replaces the fixture's SetUp, so only the theme without button images is loaded; TearDown is
// inherited.
class ButtonWithoutFace : public SkinnedButton {
protected:
    void SetUp() override { setUpWith({.buttons = false}); }
};

TEST_F(ButtonWithoutFace, LooksStandardAndStillSendsItsCommand) {
    EXPECT_FALSE(skin.loaded);
    QSignalSpy clicks(button, &QPushButton::clicked);
    // The middle pixel matches none of the five face colours.
    EXPECT_EQ(shownFrame(), -1);
    // An empty region is how Qt reports a widget that has no mask.
    EXPECT_TRUE(button->mask().isEmpty());
    QTest::mouseMove(button, MIDDLE);
    QTest::mouseClick(button, Qt::LeftButton, {}, MIDDLE);
    EXPECT_EQ(clicks.count(), 1);
    test::doubleClick(button, MIDDLE);
    // The double click adds one click to the single one before it, the same as with a face.
    EXPECT_EQ(clicks.count(), 2);
}

}  // namespace
}  // namespace corvelle
