#include "controls/WindowPlacement.h"

#include <algorithm>

namespace corvelle {
namespace {

// The start of an extent of length size centred on [overStart, overStart + overSize), held within
// [areaStart, areaStart + areaSize); when it cannot fit, the end given by keepEnd is held instead.
int placeAlong(int size, int overStart, int overSize, int areaStart, int areaSize, bool keepEnd) {
    const int centred = overStart + (overSize - size) / 2;
    if (size > areaSize) {
        return keepEnd ? areaStart + areaSize - size : areaStart;
    }
    return std::clamp(centred, areaStart, areaStart + areaSize - size);
}

}  // namespace

QPoint PlaceWindow(const QSize& window, const QRect& over, const QRect& workArea) {
    return QPoint(
        placeAlong(window.width(), over.x(), over.width(), workArea.x(), workArea.width(), true),
        placeAlong(window.height(), over.y(), over.height(), workArea.y(), workArea.height(), false));
}

}  // namespace corvelle
