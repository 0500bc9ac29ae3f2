/*
 * Checks the function that picks a window's top left corner from its size, the rectangle to centre
 * it over and the work area. Each case is one call with its expected point, and no window is
 * opened. The cases run from plain centring through owners near an edge to windows larger than the
 * work area.
 */
#include <gtest/gtest.h>

#include "controls/WindowPlacement.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct Placement {
    const char* label;
    QSize window;
    QRect over;
    QRect workArea;
    QPoint expected;
};

class WindowPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(WindowPlacement, CentresAndKeepsTheCaptionAndCloseButtonOnTheScreen) {
    const Placement& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.window, c.over, c.workArea), c.expected);
}

const QRect SCREEN(0, 0, 1280, 900);
// The panel takes the top 30 pixels, so a window 480 high is centred at 30 + (870 - 480) / 2 =
// 225.
const QRect PANEL_AT_TOP(0, 30, 1280, 870);

// Near the bottom right the centred corner would be (1100, 800), and it is pulled back to 1280 -
// 400 = 880 and 900 - 300 = 600. A window that is too wide lines up with the right edge, 1280 -
// 1602 = -322, and one that is too high with the top.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacement,
    ::testing::Values(
        Placement{"centred_on_the_screen", {800, 480}, SCREEN, SCREEN, {240, 210}},
        Placement{"centred_below_a_panel", {800, 480}, PANEL_AT_TOP, PANEL_AT_TOP, {240, 225}},
        Placement{"centred_on_its_owner", {200, 100}, {100, 100, 400, 300}, SCREEN, {200, 200}},
        Placement{"owner_near_the_left_edge", {400, 100}, {-300, 100, 200, 300}, SCREEN, {0, 200}},
        Placement{"owner_near_the_bottom_right", {400, 300}, {1100, 800, 400, 300}, SCREEN, {880, 600}},
        Placement{"exactly_the_screen", {1280, 900}, SCREEN, SCREEN, {0, 0}},
        // Twice the size of the program's window on this screen (a scale factor of 2).
        Placement{"wider_and_higher_than_the_screen", {1602, 966}, SCREEN, SCREEN, {-322, 0}},
        Placement{"wider_only", {1400, 400}, SCREEN, SCREEN, {-120, 250}},
        Placement{"higher_only_below_a_panel", {400, 1000}, PANEL_AT_TOP, PANEL_AT_TOP, {440, 30}},
        Placement{"second_screen_on_the_right",
                  {800, 480},
                  {1280, 0, 1920, 1080},
                  {1280, 0, 1920, 1080},
                  {1840, 300}},
        Placement{"larger_than_a_second_screen",
                  {2000, 1200},
                  {1280, 0, 1920, 1080},
                  {1280, 0, 1920, 1080},
                  {1200, 0}}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
