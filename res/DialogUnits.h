#pragma once

#include <QFont>
#include <QRect>

namespace corvelle {

struct DialogTemplate;

// The pixels of one dialog unit come from the dialog font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height. Layouts in dialog units therefore
// keep their proportions whatever the font.
struct DialogBaseUnits {
    int x = 0;  // average width of the letters A-Z and a-z, in pixels
    int y = 0;  // font height, in pixels
};

// The font a template names at its point size, or the application's font at that size when the named
// one is not installed.
QFont dialogFont(const DialogTemplate& dialog);

DialogBaseUnits dialogBaseUnits(const QFont& font);

// Each edge is converted on its own and rounded to the nearest pixel, so neighbouring controls that
// share an edge in dialog units share it in pixels too.
QRect dialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits base);

}  // namespace corvelle
