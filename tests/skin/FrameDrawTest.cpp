// The frame's drawing on a small test theme whose pixels say where they come from: the strips' tiling and
// cutting, the title bar composed from them, the caption buttons' frames, activation and the window's
// shape.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include "controls/WindowMessages.h"
#include "skin/CaptionText.h"
#include "skin/Colour.h"
#include "skin/SkinFrame.h"
#include "tests/skin/FrameTheme.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::Source;
using test::sourceOf;
using enum test::TestImage;

constexpr QRgb SENTINEL = qRgb(1, 2, 3);

class FrameDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadTheme(test::writeFrameTheme(folder.path())));
        frame.active = true;
    }

    // The whole frame of a window of that size, drawn on a sentinel colour.
    QImage drawFrame(int width, int height) const {
        QImage window(width, height, QImage::Format_RGB32);
        window.fill(SENTINEL);
        QPainter painter(&window);
        frame.DrawFrame(painter, width, height, QIcon());
        return window;
    }

    // The sources of row y from x = first to last.
    static std::vector<Source> row(const QImage& image, int y, int first, int last) {
        std::vector<Source> sources;
        for (int x = first; x <= last; ++x) {
            sources.push_back(sourceOf(image.pixel(x, y)));
        }
        return sources;
    }

    test::TempDir folder;
    CSkinFrame frame;
};

TEST_F(FrameDraw, ReadsTheBordersFromTheImages) {
    EXPECT_EQ(frame.topBarHeight, test::TEST_TOP_BAR);
    EXPECT_EQ(frame.leftBorderWidth, test::TEST_LEFT_BORDER);
    EXPECT_EQ(frame.rightBorderWidth, test::TEST_RIGHT_BORDER);
    EXPECT_EQ(frame.bottomBarHeight, test::TEST_BOTTOM_BAR);
    EXPECT_EQ(std::pair(frame.topMidStart, frame.topMidEnd), std::pair(3, 5));
    EXPECT_EQ(std::pair(frame.bottomMidStart, frame.bottomMidEnd), std::pair(1, 4));
}

// Window 20 wide: the Top strip runs from 2 over 16 columns (one into the right border): its fixed left
// part, four copies of the middle [3, 5), and its right part [5, 11) ending at 18, the image's last
// column left out; the border strips' upper parts make the corners.
TEST_F(FrameDraw, ComposesTheTitleBarFromTheStrips) {
    for (const bool inactive : {false, true}) {
        SCOPED_TRACE(inactive ? "inactive" : "active");
        const QImage bar = frame.ComposeTitleBar(20, inactive);
        ASSERT_EQ(bar.size(), QSize(20, test::TEST_TOP_BAR));
        const int y = 2;
        const int topRow = inactive ? y + test::TEST_TOP_BAR : y;
        const int leftColumn = inactive ? test::TEST_LEFT_BORDER : 0;
        const int rightColumn = inactive ? test::TEST_RIGHT_BORDER : 0;
        std::vector<Source> expected = {{LEFT_IMAGE, leftColumn, y}, {LEFT_IMAGE, leftColumn + 1, y}};
        for (const int column : {0, 1, 2, 3, 4, 3, 4, 3, 4, 3, 5, 6, 7, 8, 9}) {
            expected.push_back({TOP_IMAGE, column, topRow});
        }
        for (int column = 0; column < 3; ++column) {
            expected.push_back({RIGHT_IMAGE, rightColumn + column, y});
        }
        EXPECT_EQ(row(bar, y, 0, 19), expected);
    }
}

TEST_F(FrameDraw, CutsTheLastMiddleCopyAtTheStripsEnd) {
    // A Left strip 30 high: seven copies of rows [3, 7) from row 3, the last cut to three rows, then its
    // bottom part [7, 10) ending at row 30 over them.
    const QImage window = drawFrame(20, 30);
    std::vector<Source> left;
    for (int y = 20; y < 30; ++y) {
        left.push_back(sourceOf(window.pixel(0, y)));
    }
    const std::vector<Source> expected = {
        {LEFT_IMAGE, 0, 4}, {LEFT_IMAGE, 0, 5}, {LEFT_IMAGE, 0, 6}, {LEFT_IMAGE, 0, 3}, {LEFT_IMAGE, 0, 4},
        {LEFT_IMAGE, 0, 5}, {LEFT_IMAGE, 0, 6}, {LEFT_IMAGE, 0, 7}, {LEFT_IMAGE, 0, 8}, {LEFT_IMAGE, 0, 9}};
    EXPECT_EQ(left, expected);
}

// The Bottom strip differs from the Top one by a column: its right part [4, 5) ends one column before the
// strip's end, where the last middle copy (cut to [1, 3)) still shows.
TEST_F(FrameDraw, EndsTheBottomStripsRightPartOneColumnEarly) {
    const QImage window = drawFrame(20, 30);
    const int y = 30 - test::TEST_BOTTOM_BAR;
    std::vector<Source> expected = {{BOTTOM_IMAGE, 0, 0}};
    for (const int column : {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 2}) {
        expected.push_back({BOTTOM_IMAGE, column, 0});
    }
    for (int column = 0; column < 3; ++column) {
        expected.push_back({RIGHT_IMAGE, column, 8});
    }
    EXPECT_EQ(row(window, y, 2, 19), expected);
}

TEST_F(FrameDraw, DrawsNothingOutsideAStripsSpan) {
    for (const int width : {0, 1, 3, 5, 8, 11, 12, 13}) {
        SCOPED_TRACE(width);
        QImage target(40, 20, QImage::Format_RGB32);
        target.fill(SENTINEL);
        {
            QPainter painter(&target);
            frame.DrawTopStrip(10, width, painter, false);
            frame.DrawBottomStrip(10, 10, width, painter, true);
        }
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inTop = y < test::TEST_TOP_BAR && x >= 10 && x < 10 + width;
                const bool inBottom = y >= 10 && y < 10 + test::TEST_BOTTOM_BAR && x >= 10 && x < 10 + width;
                if (!inTop && !inBottom) {
                    ASSERT_EQ(target.pixel(x, y), SENTINEL) << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(FrameDraw, ActivationPicksTheImagesState) {
    frame.active = true;
    const QImage active = drawFrame(20, 30);
    frame.active = false;
    const QImage inactive = drawFrame(20, 30);
    EXPECT_EQ(sourceOf(active.pixel(5, 3)), (Source{TOP_IMAGE, 3, 3}));
    EXPECT_EQ(sourceOf(inactive.pixel(5, 3)), (Source{TOP_IMAGE, 3, 9}));
    EXPECT_EQ(sourceOf(active.pixel(1, 15)), (Source{LEFT_IMAGE, 1, 3}));
    EXPECT_EQ(sourceOf(inactive.pixel(1, 15)), (Source{LEFT_IMAGE, 3, 3}));
    EXPECT_EQ(sourceOf(active.pixel(19, 15)), (Source{RIGHT_IMAGE, 2, 3}));
    EXPECT_EQ(sourceOf(inactive.pixel(19, 15)), (Source{RIGHT_IMAGE, 5, 3}));
    EXPECT_EQ(sourceOf(active.pixel(3, 29)), (Source{BOTTOM_IMAGE, 1, 1}));
    EXPECT_EQ(sourceOf(inactive.pixel(3, 29)), (Source{BOTTOM_IMAGE, 1, 3}));
    // The client area is not the frame's.
    EXPECT_EQ(active.pixel(10, 15), SENTINEL);
}

TEST_F(FrameDraw, LeavesTheTitleBarsKeyPixelsOutOfTheWindow) {
    const QImage window = drawFrame(20, 30);
    const QRegion shape = frame.BuildWindowRegion(20, 30);
    const QRegion keys =
        QRegion(0, 0, 2, 1) + QRegion(0, 1, 1, 1) + QRegion(16, 0, 1, 1) + QRegion(19, 0, 1, 1);
    EXPECT_TRUE(shape.xored(QRegion(0, 0, 20, 30).subtracted(keys)).isEmpty());
    for (const QRect& key : keys) {
        EXPECT_EQ(window.pixel(key.topLeft()), SENTINEL) << key.x() << ", " << key.y();
    }
    EXPECT_EQ(sourceOf(window.pixel(15, 0)).image, TOP_IMAGE);
}

TEST_F(FrameDraw, WithoutUsesTranTheKeyIsDrawnAndTheShapeIsTheWholeWindow) {
    frame.usesTran = 0;
    const QImage window = drawFrame(20, 30);
    EXPECT_EQ(window.pixel(0, 0), qRgb(255, 0, 255));
    EXPECT_EQ(window.pixel(16, 0), qRgb(255, 0, 255));
}

// Close at {32, 1, 36, 5} of a window 40 wide: frame 0 normal, 1 pressed, 2 hovered; each frame's first
// column is the key, where the title bar shows through.
TEST_F(FrameDraw, DrawsTheCaptionButtonsFrameOfItsState) {
    frame.hasMaximizeBox = true;
    const struct {
        int pressed;
        int hover;
        int closeColumn;
    } cases[] = {
        {0, 0, 1}, {0, HTCLOSE, 9}, {HTCLOSE, HTCLOSE, 5}, {HTCLOSE, 0, 5}, {0, HTMAXBUTTON, 1},
    };
    for (const auto& state : cases) {
        SCOPED_TRACE(state.closeColumn);
        frame.pressedCode = state.pressed;
        frame.hoverCode = state.hover;
        const QImage window = drawFrame(40, 20);
        EXPECT_EQ(sourceOf(window.pixel(33, 2)), (Source{CLOSE_IMAGE, state.closeColumn, 1}));
        EXPECT_EQ(sourceOf(window.pixel(32, 2)).image, TOP_IMAGE);
        const int maximizeColumn = state.hover == HTMAXBUTTON ? 9 : 1;
        EXPECT_EQ(sourceOf(window.pixel(28, 2)), (Source{MAXIMIZE_IMAGE, maximizeColumn, 1}));
    }
    // Without a minimize box its button is neither drawn nor hit; maximized, the restore image shows.
    frame.windowState = WINDOW_MAXIMIZED;
    frame.hoverCode = 0;
    const QImage maximized = drawFrame(40, 20);
    EXPECT_EQ(sourceOf(maximized.pixel(23, 2)).image, TOP_IMAGE);
    EXPECT_EQ(sourceOf(maximized.pixel(28, 2)), (Source{RESTORE_IMAGE, 1, 1}));
}

TEST_F(FrameDraw, CaptionButtonsTakeTheirHeightFromTheCloseImage) {
    frame.hasMaximizeBox = true;
    frame.closeImage.DeleteObject();
    const QImage window = drawFrame(40, 20);
    EXPECT_EQ(sourceOf(window.pixel(28, 2)).image, TOP_IMAGE);
    EXPECT_EQ(frame.CaptionButtonRect(ACTION_CLOSE, 40), std::nullopt);
    EXPECT_EQ(frame.CaptionButtonRect(ACTION_MAXIMIZE, 40), (SkinRect{27, 1, 31, 5}));
}

// ---- The caption -----------------------------------------------------------------------------------------

// The caption on the shipped default theme, whose title bar is high enough for text.
class CaptionDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadTheme(QStringLiteral(CORVELLE_SOURCE_DIR "/res/skin/normalstyle/theme.ini")));
        frame.active = true;
    }

    QImage draw(int width, const QString& caption, bool active, const QIcon& icon = QIcon()) {
        frame.caption = caption;
        frame.active = active;
        QImage window(width, 200, QImage::Format_RGB32);
        window.fill(SENTINEL);
        QPainter painter(&window);
        frame.DrawFrame(painter, width, 200, icon);
        return window;
    }

    // Where the caption may be drawn in a window that wide: from TextShift to the title bar's right part.
    QRect captionBox(int width) const {
        const int right = frame.topMidEnd + width - frame.topImage.Width();
        return QRect(frame.textShift, frame.textShiftVert, right - frame.textShift,
                     frame.topBarHeight - frame.textShiftVert);
    }

    static int count(const QImage& image, const QRect& area, QRgb colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                found += image.pixel(x, y) == colour ? 1 : 0;
            }
        }
        return found;
    }

    // The pixels where two drawings differ, as a rectangle around them.
    static QRect differences(const QImage& a, const QImage& b) {
        QRect around;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    around |= QRect(x, y, 1, 1);
                }
            }
        }
        return around;
    }

    CSkinFrame frame;
};

TEST_F(CaptionDraw, TheCaptionIsDrawnInsideItsBoxInTheColourOfTheActivation) {
    const int width = 500;
    const QRect box = captionBox(width);
    const QRgb activeColour = toQColor(frame.titleTextColour).rgb();
    const QRgb inactiveColour = toQColor(frame.inactiveTitleTextColour).rgb();
    ASSERT_NE(activeColour, inactiveColour);
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        const QImage bare = draw(width, QString(), active);
        const QImage captioned = draw(width, QStringLiteral("Corvelle"), active);
        const QRect changed = differences(bare, captioned);
        ASSERT_FALSE(changed.isEmpty()) << "no caption drawn";
        EXPECT_TRUE(box.contains(changed)) << "drawn outside its box";
        EXPECT_GT(count(captioned, box, active ? activeColour : inactiveColour), 10);
        EXPECT_EQ(count(captioned, box, active ? inactiveColour : activeColour),
                  count(bare, box, active ? inactiveColour : activeColour));
    }
}

TEST_F(CaptionDraw, ALongCaptionEndsInAnEllipsisAfterItsLastWholeWord) {
    const int width = 300;
    const QString caption = QStringLiteral("Corvelle finds the flash movies of a page and saves them");
    QFont font = QGuiApplication::font();
    font.setBold(true);
    const QString shown = elideAtWordEnd(caption, QFontMetrics(font), captionBox(width).width());
    ASSERT_NE(shown, caption);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(caption.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
    // What the frame draws is the shortened caption, and nothing of it past the box.
    EXPECT_EQ(draw(width, caption, true), draw(width, shown, true));
    EXPECT_TRUE(
        captionBox(width).contains(differences(draw(width, QString(), true), draw(width, caption, true))));
}

TEST_F(CaptionDraw, TheSmallIconStandsAtTheTitleBarsLeft) {
    QPixmap green(SM_CXSMICON, SM_CYSMICON);
    green.fill(Qt::green);
    const QImage withIcon = draw(400, QString(), true, QIcon(green));
    const QRect place(frame.leftBorderWidth, SMALL_ICON_TOP, SM_CXSMICON, SM_CYSMICON);
    EXPECT_EQ(count(withIcon, place, qRgb(0, 255, 0)), SM_CXSMICON * SM_CYSMICON);
    EXPECT_EQ(differences(draw(400, QString(), true), withIcon), place);
}

}  // namespace
}  // namespace corvelle
