/*
 * Checks how dialog units become pixels, first as plain arithmetic and then on a dialog built from
 * its template. The arithmetic tests give fixed base units and compare whole rectangles, including
 * neighbours that must meet without a gap. The layout test switches the application font, creates
 * the dialog, derives the base units from the font it received and compares each control with the
 * template. The font has to be set before the dialog is created and is put back afterwards.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

#include "controls/Dialog.h"
#include "res/DialogTemplates.h"
#include "res/DialogUnits.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

struct Conversion {
    DialogBaseUnits base;
    QRect dialogUnits;  // x, y, cx, cy
    QRect pixels;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Conversion; a failing case then shows its numbers.
void PrintTo(const Conversion& c, std::ostream* os) {
    const QRect& r = c.dialogUnits;
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << " at base units " << c.base.x
        << " x " << c.base.y;
}

class DialogUnitConversion : public ::testing::TestWithParam<Conversion> {};

// Horizontal units are quarters of the base width and vertical ones eighths of the base height.
// Both edges are rounded and the size is their difference: x 107 and width 327 at base 6 give
// 160.5 -> 161 and 651, so 490, where rounding the width alone would give 491.
TEST_P(DialogUnitConversion, RoundsEachEdgeToTheNearestPixel) {
    const Conversion& c = GetParam();
    EXPECT_EQ(dialogUnitsToPixels(c.dialogUnits.x(), c.dialogUnits.y(), c.dialogUnits.width(),
                                  c.dialogUnits.height(), c.base),
              c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DialogUnitConversion,
    ::testing::Values(
        // The main window with the classic 6 x 13 units: 452 x 278 units.
        Conversion{{6, 13}, QRect(0, 0, 452, 278), QRect(0, 0, 678, 452)},
        // The banner: 160.5 -> 161 and 22.75 -> 23 on the left and top, 651 and 48.75 -> 49 on the others.
        Conversion{{6, 13}, QRect(107, 14, 327, 16), QRect(161, 23, 490, 26)},
        Conversion{{6, 13}, QRect(15, 14, 84, 248), QRect(23, 23, 126, 403)},
        Conversion{{7, 16}, QRect(15, 14, 84, 248), QRect(26, 28, 147, 496)},
        // Halves go up: 1.5 -> 2; 1.625 -> 2, 3.25 -> 3.
        Conversion{{6, 13}, QRect(1, 1, 1, 1), QRect(2, 2, 1, 1)}));

TEST(DialogUnits, NeighboursThatShareAnEdgeShareItInPixels) {
    const DialogBaseUnits base{7, 15};
    for (int x = 0; x < 40; ++x) {
        const QRect left = dialogUnitsToPixels(x, 3, 5, 9, base);
        const QRect right = dialogUnitsToPixels(x + 5, 3, 7, 9, base);
        // QRect::right() is the last pixel inside, hence the + 1. At x = 1 the shared edge is 6 *
        // 7 / 4 = 10.5 -> 11, so the left rectangle ends at pixel 10 and the right one starts at
        // 11.
        EXPECT_EQ(left.right() + 1, right.left()) << "at " << x;
    }
}

// The same template laid out with different fonts keeps its proportions: every control takes the same
// share of the dialog, whatever the font's size.
class TemplateLayout : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Qt would quietly substitute another family for a missing one, and the test would then
        // measure the wrong font.
        if (!QFontDatabase::hasFamily(QString::fromUtf8(GetParam()))) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
        m_oldFont = QApplication::font();
        QApplication::setFont(QFont(QString::fromUtf8(GetParam())));
    }
    void TearDown() override { QApplication::setFont(m_oldFont); }

private:
    // A default QFont takes the application's font, so restoring it after a skipped SetUp changes
    // nothing.
    QFont m_oldFont;
};

TEST_P(TemplateLayout, KeepsItsProportionsWhateverTheFont) {
    CDialog page(IDD_LOCAL_FLASH);
    ASSERT_TRUE(page.Create(IDD_LOCAL_FLASH, nullptr));
    const DialogTemplate& dialog = *findDialogTemplate(IDD_LOCAL_FLASH);
    const DialogBaseUnits base = dialogBaseUnits(page.font());
    EXPECT_EQ(page.font().family(), QString::fromUtf8(GetParam()));
    EXPECT_EQ(page.size(), dialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, base).size());
    for (const ControlTemplate& control : dialog.controls) {
        const QWidget* widget = page.GetDlgItem(control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        const QRect expected = dialogUnitsToPixels(control.x, control.y, control.cx, control.cy, base);
        EXPECT_EQ(widget->geometry(), expected) << control.id;
        // The exact comparison above ties the control to the rounding rule; the shares can only
        // agree roughly, because edges snap to whole pixels.
        EXPECT_NEAR(double(widget->width()) / page.width(), double(control.cx) / dialog.cx, 0.02)
            << control.id;
        EXPECT_NEAR(double(widget->x()) / page.width(), double(control.x) / dialog.cx, 0.02) << control.id;
        EXPECT_NEAR(double(widget->height()) / page.height(), double(control.cy) / dialog.cy, 0.02)
            << control.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, TemplateLayout,
                         ::testing::Values("DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"));

}  // namespace
}  // namespace corvelle
