#pragma once

#include <cstdint>

#include <QColor>

namespace corvelle {

// A colour reference: red in bits 0-7, green in bits 8-15, blue in bits 16-23, bits 24-31 zero.
using ColourRef = std::uint32_t;

constexpr ColourRef makeColourRef(int red, int green, int blue) {
    return static_cast<ColourRef>(red & 0xFF) | static_cast<ColourRef>(green & 0xFF) << 8 |
           static_cast<ColourRef>(blue & 0xFF) << 16;
}
constexpr int redOf(ColourRef colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int greenOf(ColourRef colour) {
    return static_cast<int>(colour >> 8 & 0xFF);
}
constexpr int blueOf(ColourRef colour) {
    return static_cast<int>(colour >> 16 & 0xFF);
}

inline constexpr ColourRef MAGENTA = makeColourRef(255, 0, 255);

// The colour as an RGB32 pixel (0xffRRGGBB) and back.
constexpr std::uint32_t pixelOf(ColourRef colour) {
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
constexpr ColourRef colourOfPixel(std::uint32_t pixel) {
    return makeColourRef(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                         static_cast<int>(pixel & 0xFF));
}
inline QColor toQColor(ColourRef colour) {
    return QColor(redOf(colour), greenOf(colour), blueOf(colour));
}

// The system colours the theme falls back on.
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNTEXT = 18;

// Taken from the application's palette (active group): caption text from WindowText, button face from
// Button, button text from ButtonText. Without a QGuiApplication: black, grey 240 and black. Any other
// index gives black.
ColourRef GetSysColor(int index);

}  // namespace corvelle
