#pragma once

#include <QString>

namespace corvelle {

// Paths in the program's Qt resources of its small files; empty when it has no such resource.
QString bitmapResourcePath(unsigned id);
QString htmlResourcePath(unsigned id);
QString playerPageResourcePath();

}  // namespace corvelle
