#pragma once

#include <QIcon>
#include <QString>

namespace corvelle {

// Paths in the program's Qt resources of its small files; empty when it has no such resource.
QString bitmapResourcePath(unsigned id);
QString htmlResourcePath(unsigned id);
QString playerPageResourcePath();

// The program's own icon, at every size it is drawn in: the window's icon and the caption's small icon.
QIcon programIcon();

}  // namespace corvelle
