#pragma once

#include <QString>

#include "skin/SkinBitmap.h"

namespace corvelle {

class ThemeFile;

// The face image of a push button holds this many state frames side by side.
inline constexpr int BUTTON_FACE_FRAMES = 5;

// The push-button skin all skinned buttons share: the face image of section "Buttons" and how much of
// each frame's edges stays unstretched.
struct ButtonSkin {
    // True when the face image was loaded; loaded is then true. An empty "Bitmap" leaves the record as it
    // was; a face that fails to load leaves it without an image and not loaded. The four slice sizes are
    // held to the frame: 0 up to its height (top, bottom) or its width (left, right).
    bool LoadButtonSkin(const QString& themePath);
    bool LoadButtonSkin(const ThemeFile& theme, const QString& themePath);

    CSkinBitmap image;
    int topHeight = 0;
    int leftWidth = 0;
    int rightWidth = 0;
    int bottomHeight = 0;
    int trans = 0;  // kept as the theme gives it; nothing uses it
    bool loaded = false;
};

}  // namespace corvelle
