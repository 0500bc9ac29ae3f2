#pragma once

#include <QString>

#include "skin/Colour.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinRect.h"
#include "skin/WindowHook.h"

namespace corvelle {

class ThemeFile;

// What a caption-button section of the theme does ("Action"); other values are skipped.
inline constexpr int ACTION_CLOSE = 0;
inline constexpr int ACTION_MAXIMIZE = 1;
inline constexpr int ACTION_MINIMIZE = 2;

// Window coordinates from the theme ("XCoord", "YCoord", "TextShift", "TextShiftVert") are held to
// -THEME_COORD_LIMIT ... THEME_COORD_LIMIT, the range a window's coordinates have, so that the frame's
// arithmetic on them cannot overflow.
inline constexpr int THEME_COORD_LIMIT = 32767;

inline constexpr ColourRef BAR_GREY = makeColourRef(207, 207, 207);

// The frame skin of the main window: the theme's frame images, how they are sliced, the caption buttons
// and the colours, read by LoadTheme. It hooks the window it frames.
class CSkinFrame : public CWindowHook {
public:
    CSkinFrame();

    // Reads the frame part of the theme file (sections "Personality", "Button0", "Button1", ... and
    // "Colours") and its images. True when all of it was read; loaded is then true. On false, the images
    // loaded before the failure stay and the keys after it are not read.
    bool LoadTheme(const QString& themePath);
    bool LoadTheme(const ThemeFile& theme, const QString& themePath);

    CSkinBitmap topImage;
    CSkinBitmap leftImage;
    CSkinBitmap rightImage;
    CSkinBitmap bottomImage;
    CSkinBitmap dialogImage;  // loaded when the theme names one, never drawn

    int topBarHeight = 0;      // half the Top image's height: its upper half is the active state
    int leftBorderWidth = 0;   // half the Left image's width: its left half is the active state
    int rightBorderWidth = 0;  // likewise for the Right image
    int bottomBarHeight = 0;   // likewise for the Bottom image, by rows

    // The middle slice of each strip, [start, end) along the strip. Start lies in the image, end after
    // start and at most the image's extent.
    int topMidStart = 0;
    int topMidEnd = 0;
    int leftMidStart = 0;
    int leftMidEnd = 0;
    int rightMidStart = 0;
    int rightMidEnd = 0;
    int bottomMidStart = 0;
    int bottomMidEnd = 0;

    // Caption buttons. A rectangle's left and right are distances from the window's right edge.
    CSkinBitmap closeImage;
    SkinRect closeRect;
    CSkinBitmap maximizeImage;
    SkinRect maximizeRect;
    CSkinBitmap restoreImage;
    SkinRect restoreRect;
    CSkinBitmap minimizeImage;
    SkinRect minimizeRect;

    int textShift = 0;
    int textShiftVert = 0;
    ColourRef titleTextColour;
    ColourRef inactiveTitleTextColour;
    int usesTran = 0;
    ColourRef transColour = MAGENTA;  // the key colour; only read when "UsesTran" is set
    // Kept as the theme gives them; nothing draws with them.
    ColourRef barColour = BAR_GREY;
    ColourRef menuColour = BAR_GREY;
    ColourRef buttonFaceColour;
    ColourRef buttonTextColour;
    ColourRef buttonHilightColour;
    ColourRef buttonFocusColour;

    bool loaded = false;

private:
    void DiscardTheme();
    bool LoadFrameImages(const ThemeFile& theme, const QString& themePath);
    void ReadSlices(const ThemeFile& theme);
    bool LoadCaptionButton(const ThemeFile& theme, const QString& themePath, int index, int frameCount);
    void ReadColours(const ThemeFile& theme);
};

}  // namespace corvelle
