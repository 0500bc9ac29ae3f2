// Where a point of a framed window lies: the fourteen zones in their order.
#include <gtest/gtest.h>

#include "controls/WindowMessages.h"
#include "skin/SkinFrame.h"
#include "tests/skin/FrameTheme.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

struct Hit {
    QPoint point;
    int code;
};

void expectHits(const CSkinFrame& frame, int width, int height, const std::vector<Hit>& hits) {
    for (const Hit& hit : hits) {
        EXPECT_EQ(frame.SkinHitTest(hit.point, width, height), hit.code)
            << "at " << hit.point.x() << ", " << hit.point.y();
    }
}

// Borders tB 30, bB 4, lB 4, rB 6 on a sizable 600 x 400 window without caption buttons.
class HitZones : public ::testing::Test {
protected:
    void SetUp() override {
        frame.topBarHeight = 30;
        frame.bottomBarHeight = 4;
        frame.leftBorderWidth = 4;
        frame.rightBorderWidth = 6;
        frame.sizable = true;
    }
    CSkinFrame frame;
};

TEST_F(HitZones, OfASizableWindow) {
    expectHits(frame, 600, 400,
               {
                   {{597, 200}, HTRIGHT},
                   {{2, 2}, HTTOPLEFT},
                   {{597, 2}, HTTOPRIGHT},
                   {{595, 2}, HTCLIENT},  // the top-right zone is the left border's 4 columns wide
                   {{300, 2}, HTTOP},
                   {{300, 4}, HTCLIENT},  // the top zone is bB = 4 rows high,
                                          // the caption starts at row 5
                   {{300, 10}, HTCAPTION},
                   {{4, 5}, HTSYSMENU},
                   {{19, 20}, HTSYSMENU},
                   {{20, 20}, HTCAPTION},
                   {{3, 5}, HTTOPLEFT},
                   {{0, 29}, HTTOPLEFT},
                   {{0, 30}, HTLEFT},
                   {{3, 395}, HTLEFT},
                   {{3, 396}, HTBOTTOMLEFT},
                   {{594, 200}, HTRIGHT},
                   {{593, 200}, HTCLIENT},
                   {{599, 399}, HTBOTTOMRIGHT},
                   {{594, 396}, HTBOTTOMRIGHT},
                   {{593, 396}, HTBOTTOM},
                   {{4, 396}, HTBOTTOM},
                   {{300, 200}, HTCLIENT},
                   {{600, 200}, HTCLIENT},  // right and bottom edges are outside
                   {{300, 400}, HTCLIENT},
               });
}

TEST_F(HitZones, OfAWindowThatCannotBeSizedOrIsMaximized) {
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "not sizable");
        frame.sizable = maximized;
        frame.windowState = maximized ? WINDOW_MAXIMIZED : WINDOW_NORMAL;
        expectHits(frame, 600, 400,
                   {
                       {{597, 200}, HTCLIENT},
                       {{2, 2}, HTCLIENT},
                       {{300, 2}, HTCLIENT},
                       {{2, 200}, HTCLIENT},
                       {{300, 398}, HTCLIENT},
                       {{599, 399}, HTCLIENT},
                       {{300, 10}, HTCAPTION},
                       {{2, 10}, HTCLIENT},
                       {{4, 5}, HTSYSMENU},
                   });
    }
}

// The test theme's caption buttons on a window 100 wide: close {92, 1, 96, 5}, maximize {87, 1, 91, 5},
// minimize {82, 1, 86, 5}; they come before every other zone.
class CaptionButtonZones : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadTheme(test::writeFrameTheme(folder.path())));
        frame.sizable = true;
    }
    test::TempDir folder;
    CSkinFrame frame;
};

TEST_F(CaptionButtonZones, ComeFirstAndOnlyWithTheirBoxes) {
    const std::vector<Hit> withoutBoxes = {
        {{92, 1}, HTCLOSE},  {{95, 4}, HTCLOSE},  {{96, 4}, HTCLIENT}, {{92, 5}, HTCAPTION},
        {{88, 2}, HTCLIENT}, {{83, 2}, HTCLIENT}, {{90, 0}, HTTOP},    {{99, 0}, HTTOPRIGHT},
    };
    expectHits(frame, 100, 60, withoutBoxes);
    frame.hasMinimizeBox = true;
    frame.hasMaximizeBox = true;
    expectHits(frame, 100, 60, {{{88, 2}, HTMAXBUTTON}, {{83, 2}, HTMINBUTTON}, {{90, 1}, HTMAXBUTTON}});
    // The close button wins over the zones under it.
    frame.closeRect = SkinRect{0, 0, 3, 6};
    expectHits(frame, 100, 60, {{{99, 5}, HTCLOSE}, {{97, 0}, HTCLOSE}, {{1, 1}, HTTOPLEFT}});
}

TEST_F(CaptionButtonZones, MaximizedTheRestoreRectangleIsHit) {
    frame.hasMaximizeBox = true;
    frame.restoreRect = SkinRect{20, 1, 24, 5};
    frame.windowState = WINDOW_MAXIMIZED;
    EXPECT_EQ(frame.CaptionButtonRect(ACTION_MAXIMIZE, 100), (SkinRect{76, 1, 80, 5}));
    expectHits(frame, 100, 60, {{{77, 2}, HTMAXBUTTON}, {{88, 2}, HTCLIENT}});
}

}  // namespace
}  // namespace corvelle
