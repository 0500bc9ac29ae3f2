#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvelle {

// Where a top-level window of that size goes: centred over the rectangle it belongs to (its owner window,
// or the screen's work area for a window without one), then moved into the work area. Along an axis where
// the window is larger than the work area, its caption side stays on the screen: the top edge at the work
// area's top, and the right edge, where the close button sits, at the work area's right.
QPoint PlaceWindow(const QSize& window, const QRect& over, const QRect& workArea);

}  // namespace corvelle
