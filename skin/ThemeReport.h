#pragma once

#include <string>

#include <QString>

namespace corvelle {

class ThemeFile;

// What the program tells a theme's author on standard error once per start: the theme file it used, or
// refused and why, then every value of it that was out of range and how it was read. One line each, each
// starting with the program's name and the file.
std::string ThemeReport(const QString& themePath, bool used, const ThemeFile& theme);

}  // namespace corvelle
