/*
 * Turns a theme file into the images, measures, button rectangles and colours of a window frame.
 * LoadTheme clears the last theme, loads the four border images, derives sizes and slices from
 * them, then loads the caption buttons and finally the text shifts and colours. The order matters,
 * because the slices need the images' sizes. A border or button image that cannot be read ends the
 * load with a note in the theme, and loaded stays false while images read so far remain until the
 * next load.
 */
#include "skin/SkinFrame.h"

#include <algorithm>
#include <string>

#include "skin/ThemeColour.h"
#include "skin/ThemeFile.h"
#include "skin/ThemePath.h"

namespace corvelle {
namespace {

constexpr std::string_view PERSONALITY = "Personality";
constexpr std::string_view COLOURS = "Colours";

// The limit matters to LoadCaptionButton, which adds image sizes to these positions in plain int.
int coordinate(const ThemeFile& theme, std::string_view section, std::string_view key) {
    return theme.integerWithin(section, key, 0, -THEME_COORD_LIMIT, THEME_COORD_LIMIT);
}

// One strip's middle slice from its two keys: the fixed part before it and the fixed part after it, each
// held inside the image (extent > 0, the image's size along the strip). The slice is at least one pixel.
void readSlice(const ThemeFile& theme, std::string_view startKey, std::string_view endKey, int extent,
               int& start, int& end) {
    // The end is exclusive: an extent of 100 with keys 30 and 20 gives 30 to 80. Keys 60 and 50
    // would give 60 to 50, so the end becomes 61. As start is at most extent - 1, that one pixel
    // still lies in the image.
    start = theme.integerWithin(PERSONALITY, startKey, 0, 0, extent - 1);
    end = extent - theme.integerWithin(PERSONALITY, endKey, 0, 0, extent);
    if (end <= start) {
        theme.note("[" + std::string(PERSONALITY) + "] " + std::string(startKey) + " and " +
                   std::string(endKey) + " leave no middle in an image " + std::to_string(extent) +
                   " pixels long; the middle is read as " + "the one pixel at " + std::to_string(start));
        end = start + 1;
    }
}

bool loadRequiredImage(const ThemeFile& theme, const QString& themePath, std::string_view key,
                       CSkinBitmap& bitmap) {
    const QString value = theme.text(PERSONALITY, key);
    if (value.isEmpty()) {
        theme.note("[" + std::string(PERSONALITY) + "] " + std::string(key) + " names no image");
        return false;
    }
    if (!LoadThemeImage(bitmap, themePath, value)) {
        theme.note("[" + std::string(PERSONALITY) + "] " + std::string(key) + "=" + value.toStdString() +
                   ": the image " + ShownThemeImage(themePath, value).toStdString() + " cannot be read");
        return false;
    }
    return true;
}

}  // namespace

// Until a theme is loaded these hold the same system colours that ReadColours falls back on.
CSkinFrame::CSkinFrame()
    : titleTextColour(GetSysColor(COLOR_CAPTIONTEXT)),
      inactiveTitleTextColour(GetSysColor(COLOR_CAPTIONTEXT)),
      buttonFaceColour(GetSysColor(COLOR_BTNFACE)),
      buttonTextColour(GetSysColor(COLOR_BTNTEXT)),
      buttonHilightColour(GetSysColor(COLOR_BTNFACE)),
      buttonFocusColour(GetSysColor(COLOR_BTNFACE)) {}

bool CSkinFrame::LoadTheme(const QString& themePath) {
    return LoadTheme(ThemeFile::Read(themePath), themePath);
}

bool CSkinFrame::LoadTheme(const ThemeFile& theme, const QString& themePath) {
    DiscardTheme();
    const QString dialogValue = theme.text(PERSONALITY, "DialogBmp");
    if (!dialogValue.isEmpty()) {
        // The result is ignored on purpose of the flow: without a readable dialog image the load
        // goes on and dialogImage stays empty.
        LoadThemeImage(dialogImage, themePath, dialogValue);
    }
    if (!LoadFrameImages(theme, themePath)) {
        return false;
    }
    // Each border is half its image thick, rounded down: a top image 51 pixels high gives a bar of
    // 25.
    topBarHeight = topImage.Height() / 2;
    leftBorderWidth = leftImage.Width() / 2;
    rightBorderWidth = rightImage.Width() / 2;
    bottomBarHeight = bottomImage.Height() / 2;
    ReadSlices(theme);

    const int buttonCount = theme.integer(PERSONALITY, "ButtonCount", 0);
    // Checked only in LoadCaptionButton, so a bad count fails the load only when a close, minimize
    // or maximize button needs it.
    const int frameCount = theme.integer(PERSONALITY, "ButtonImgCount", 3);
    // However large the count, this ends at the first section the file lacks: it reads as Action 0
    // without an image, which fails. So it runs at most once more than the file has sections.
    for (int index = 0; index < buttonCount; ++index) {
        if (!LoadCaptionButton(theme, themePath, index, frameCount)) {
            return false;
        }
    }
    textShift = coordinate(theme, PERSONALITY, "TextShift");
    textShiftVert = coordinate(theme, PERSONALITY, "TextShiftVert");
    ReadColours(theme);
    // Set last, so that it is true only once all the steps above have succeeded.
    loaded = true;
    return true;
}

void CSkinFrame::DiscardTheme() {
    // Also after a load that failed half-way: an image left from it would change what the new theme
    // gives (its first maximize image would become the restore image).
    for (CSkinBitmap* image : {&dialogImage, &topImage, &leftImage, &rightImage, &bottomImage, &maximizeImage,
                               &restoreImage, &minimizeImage, &closeImage}) {
        image->DeleteObject();
    }
    // ReadColours runs only at the end of a load, so without this reset a failed load would keep
    // the last theme's two colours.
    barColour = BAR_GREY;
    menuColour = BAR_GREY;
    loaded = false;
}

// Stops at the first image that fails, so at most one of the four is noted.
bool CSkinFrame::LoadFrameImages(const ThemeFile& theme, const QString& themePath) {
    return loadRequiredImage(theme, themePath, "Top", topImage) &&
           loadRequiredImage(theme, themePath, "Left", leftImage) &&
           loadRequiredImage(theme, themePath, "Right", rightImage) &&
           loadRequiredImage(theme, themePath, "Bottom", bottomImage);
}

// Top and bottom strips are sliced along their width, whatever "Height" in their keys suggests,
// and the side strips along their height. Needs all four images loaded, since readSlice expects an
// extent above zero.
void CSkinFrame::ReadSlices(const ThemeFile& theme) {
    readSlice(theme, "TopTopHeight", "TopBotHeight", topImage.Width(), topMidStart, topMidEnd);
    readSlice(theme, "LeftTopHeight", "LeftBotHeight", leftImage.Height(), leftMidStart, leftMidEnd);
    readSlice(theme, "RightTopHeight", "RightBotHeight", rightImage.Height(), rightMidStart, rightMidEnd);
    readSlice(theme, "BottomTopHeight", "BottomBotHeight", bottomImage.Width(), bottomMidStart, bottomMidEnd);
}

// XCoord is the button's right edge, and its width is that of one frame: an image 60 wide and 20
// high with 3 frames, at XCoord 100 and YCoord 5, gives the rectangle 80, 5, 100, 25. The
// rectangle is written only after the image has loaded.
bool CSkinFrame::LoadCaptionButton(const ThemeFile& theme, const QString& themePath, int index,
                                   int frameCount) {
    const std::string section = "Button" + std::to_string(index);
    const QString value = theme.text(section, "ButtonImage");
    const int action = theme.integer(section, "Action", 0);
    const int x = coordinate(theme, section, "XCoord");
    const int y = coordinate(theme, section, "YCoord");
    CSkinBitmap* image = nullptr;
    SkinRect* rect = nullptr;
    switch (action) {
        case ACTION_CLOSE:
            image = &closeImage;
            rect = &closeRect;
            break;
        case ACTION_MINIMIZE:
            image = &minimizeImage;
            rect = &minimizeRect;
            break;
        case ACTION_MAXIMIZE:
            // The first maximize button fills the maximize image, the next one the restore image,
            // and a further one replaces the latter. Both tests run before the image is loaded, so
            // image and rectangle belong together.
            image = maximizeImage.IsEmpty() ? &maximizeImage : &restoreImage;
            rect = maximizeImage.IsEmpty() ? &maximizeRect : &restoreRect;
            break;
        // An action not handled here skips the section without failing the load, and its image is
        // not even tried.
        default:
            return true;
    }
    // With no frames (or fewer than none) there is no frame width to cut the button's image by.
    if (frameCount < 1) {
        theme.note("[" + std::string(PERSONALITY) + "] ButtonImgCount=" +
                   theme.valueAsWritten(PERSONALITY, "ButtonImgCount") + " is out of range (1 or more)");
        return false;
    }
    if (!LoadThemeImage(*image, themePath, value)) {
        theme.note("[" + section + "] ButtonImage=" + value.toStdString() + ": the image " +
                   ShownThemeImage(themePath, value).toStdString() + " cannot be read");
        return false;
    }
    *rect = SkinRect{x - image->Width() / frameCount, y, x, y + image->Height()};
    return true;
}

void CSkinFrame::ReadColours(const ThemeFile& theme) {
    titleTextColour = ReadThemeColour(theme, COLOURS, "TitleText", GetSysColor(COLOR_CAPTIONTEXT));
    inactiveTitleTextColour =
        ReadThemeColour(theme, COLOURS, "InactiveTitleText", GetSysColor(COLOR_CAPTIONTEXT));
    usesTran = theme.integer(PERSONALITY, "UsesTran", 0);
    // With UsesTran 0 the TransColor key is not read and transColour keeps the value it had.
    if (usesTran != 0) {
        transColour = ReadThemeColour(theme, COLOURS, "TransColor", MAGENTA);
    }
    barColour = ReadThemeColour(theme, COLOURS, "BarColor", BAR_GREY);
    menuColour = ReadThemeColour(theme, COLOURS, "MenuColor", BAR_GREY);
    buttonFaceColour = ReadThemeColour(theme, COLOURS, "ButtonFace", GetSysColor(COLOR_BTNFACE));
    buttonTextColour = ReadThemeColour(theme, COLOURS, "ButtonText", GetSysColor(COLOR_BTNTEXT));
    // Highlight and focus fall back on the system's button face, not on the ButtonFace the theme
    // may have set.
    buttonHilightColour = ReadThemeColour(theme, COLOURS, "ButtonHilight", GetSysColor(COLOR_BTNFACE));
    buttonFocusColour = ReadThemeColour(theme, COLOURS, "ButtonFocus", GetSysColor(COLOR_BTNFACE));
}

}  // namespace corvelle
