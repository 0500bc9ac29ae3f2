/*
 * Turns dialog units into pixels for a font. dialogFont picks the font, dialogBaseUnits measures
 * it, and dialogUnitsToPixels scales a rectangle by that measure, so a layout fits its text only
 * when the measured font is also the one drawn.
 */
#include "res/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include "res/DialogTemplates.h"

namespace corvelle {
namespace {

// value * numerator / denominator, rounded to the nearest integer, halves away from zero.
int scaleRounded(int value, int numerator, int denominator) {
    // Widened before multiplying, so the product cannot overflow an int. Division cuts toward
    // zero, hence the half follows the sign: 10 * 7 / 4 = 17.5 becomes 72 / 4 = 18.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont dialogFont(const DialogTemplate& dialog) {
    const QString family = QString::fromUtf8(dialog.fontName);
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QGuiApplication::font();
    font.setPointSize(dialog.pointSize);
    return font;
}

DialogBaseUnits dialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // A total of 338 pixels gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the width of 26 letters, rounded: the average of the 52.
    return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits base) {
    const int left = scaleRounded(x, base.x, 4);
    const int top = scaleRounded(y, base.y, 8);
    // The far edge is scaled, not the width. With base.x 7, x 2 and cx 1 the edges are 4 and 5,
    // one pixel apart, while scaling cx alone would give 2 and overlap the neighbour.
    const int right = scaleRounded(x + cx, base.x, 4);
    const int bottom = scaleRounded(y + cy, base.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace corvelle
