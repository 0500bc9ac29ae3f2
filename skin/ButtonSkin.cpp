/*
 * Fills a ButtonSkin from the [Buttons] section of a theme. The image is loaded first, because its
 * size supplies the extents for the slice sizes read afterwards. The overload that takes only a
 * path reads the theme file and hands over to the other one.
 */
#include "skin/ButtonSkin.h"

#include <string_view>

#include "skin/ThemeFile.h"
#include "skin/ThemePath.h"

namespace corvelle {
namespace {

constexpr std::string_view BUTTONS = "Buttons";

int slice(const ThemeFile& theme, std::string_view key, int extent) {
    return theme.integerWithin(BUTTONS, key, 0, 0, extent);
}

}  // namespace

bool ButtonSkin::LoadButtonSkin(const QString& themePath) {
    return LoadButtonSkin(ThemeFile::Read(themePath), themePath);
}

bool ButtonSkin::LoadButtonSkin(const ThemeFile& theme, const QString& themePath) {
    const QString value = theme.text(BUTTONS, "Bitmap");
    // With no image named, the record stays as it was, loaded included; a failed image load below
    // clears loaded instead.
    if (value.isEmpty()) {
        return false;
    }
    if (!LoadThemeImage(image, themePath, value)) {
        theme.note("[Buttons] Bitmap=" + value.toStdString() + ": the image " +
                   ShownThemeImage(themePath, value).toStdString() +
                   " cannot be read; the push buttons keep their plain look");
        loaded = false;  // the old face is gone; a record without a face is not loaded
        return false;
    }
    // The side slices are measured against one frame, not the whole image: 52 columns in five
    // frames give 10, the width of the narrowest frame.
    const int frameWidth = image.Width() / BUTTON_FACE_FRAMES;
    topHeight = slice(theme, "TopHeight", image.Height());
    bottomHeight = slice(theme, "BottomHeight", image.Height());
    leftWidth = slice(theme, "LeftWidth", frameWidth);
    rightWidth = slice(theme, "RightWidth", frameWidth);
    trans = theme.integer(BUTTONS, "Trans", 0);
    loaded = true;
    return true;
}

}  // namespace corvelle
