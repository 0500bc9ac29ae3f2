#pragma once

#include <optional>

#include <QPoint>

class QWindow;

namespace corvelle {

// Where the window system says a top-level window's top-left corner lies on the screen, asked of it now;
// nothing where the platform cannot be asked (the offscreen platform) or does not know the window. Qt's own
// idea (QWindow::position) is what it last heard, which can be out of date.
std::optional<QPoint> ServerWindowPosition(const QWindow& window);

}  // namespace corvelle
