/*
 * Turns a theme value such as "255 128 0" into a colour: the value is cut into three tokens, each
 * is read as an integer, and makeColourRef packs the three.
 */
#include "skin/ThemeColour.h"

#include "skin/ThemeFile.h"

namespace corvelle {
namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

std::size_t NextColourToken(std::string_view text, std::size_t position, std::string& token) {
    token.clear();
    while (position < text.size() && !isSeparator(text[position])) {
        token += text[position++];
    }
    // At the end of the text there is no separator to step over; position stays there and further
    // calls give empty tokens.
    return position < text.size() ? position + 1 : position;
}

ColourRef ReadThemeColour(const ThemeFile& theme, std::string_view section, std::string_view key,
                          ColourRef defaultColour) {
    const QString value = theme.text(section, key);
    if (value.isEmpty()) {
        return defaultColour;
    }
    // The view below points into these bytes, so they have to live until the loop is done.
    const QByteArray narrow = value.toUtf8();
    const std::string_view text(narrow.constData(), static_cast<std::size_t>(narrow.size()));
    int components[3] = {};
    std::string token;
    std::size_t position = 0;
    for (int& component : components) {
        // An empty token reads as 0: "10  20" with two spaces gives 10, 0, 20.
        position = NextColourToken(text, position, token);
        component = leadingInteger(token, 0);
    }
    return makeColourRef(components[0], components[1], components[2]);
}

ColourRef ReadThemeColour(std::string_view section, std::string_view key, const QString& themePath,
                          ColourRef defaultColour) {
    return ReadThemeColour(ThemeFile::Read(themePath), section, key, defaultColour);
}

}  // namespace corvelle
