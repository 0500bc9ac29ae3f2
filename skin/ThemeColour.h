#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

#include "skin/Colour.h"

namespace corvelle {

class ThemeFile;

// Reads the token that starts at position in text into token: everything up to the first space, tab or
// line feed, or to the end. Returns the position after the token and its separator, so that two
// separators in a row give an empty token.
std::size_t NextColourToken(std::string_view text, std::size_t position, std::string& token);

// A colour written as three decimal numbers (red, green, blue) with one separator between two of them.
// Each number is read as atoi reads it (0 without digits, saturating beyond the int range) and gives its
// low 8 bits. An absent or empty key gives defaultColour.
ColourRef ReadThemeColour(const ThemeFile& theme, std::string_view section, std::string_view key,
                          ColourRef defaultColour);
// The same, reading the theme file first.
ColourRef ReadThemeColour(std::string_view section, std::string_view key, const QString& themePath,
                          ColourRef defaultColour);

}  // namespace corvelle
