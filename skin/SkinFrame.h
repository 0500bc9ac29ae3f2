#pragma once

#include <optional>

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include "skin/Colour.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinRect.h"
#include "skin/WindowHook.h"

class QIcon;
class QPainter;

namespace corvelle {

class CDialog;
class ThemeFile;
class WindowMessage;

// What a caption-button section of the theme does ("Action"); other values are skipped.
inline constexpr int ACTION_CLOSE = 0;
inline constexpr int ACTION_MAXIMIZE = 1;
inline constexpr int ACTION_MINIMIZE = 2;

// Window coordinates from the theme ("XCoord", "YCoord", "TextShift", "TextShiftVert") are held to
// -THEME_COORD_LIMIT ... THEME_COORD_LIMIT, the range a window's coordinates have, so that the frame's
// arithmetic on them cannot overflow.
inline constexpr int THEME_COORD_LIMIT = 32767;

inline constexpr ColourRef BAR_GREY = makeColourRef(207, 207, 207);

// windowState: the frame's own idea of the window, which is never the window system's maximized state.
inline constexpr int WINDOW_NORMAL = 0;
inline constexpr int WINDOW_MAXIMIZED = 1;  // moved over the screen's work area
inline constexpr int WINDOW_MINIMIZED = 2;

// How a caption button is drawn: the frame of its image.
inline constexpr int BUTTON_NORMAL = 0;
inline constexpr int BUTTON_PRESSED = 1;
inline constexpr int BUTTON_HOVER = 2;

// The small icon's size and place in the title bar.
inline constexpr int SM_CXSMICON = 16;
inline constexpr int SM_CYSMICON = 16;
inline constexpr int SMALL_ICON_TOP = 5;

// The frame skin of the main window: the theme's frame images, how they are sliced, the caption buttons
// and the colours, read by LoadTheme. Installed on a dialog, it answers the dialog's frame messages
// itself: it sizes the frame from the images, paints it, hit-tests it, runs the caption buttons,
// maximizes by moving the window over the work area and pops up the system menu. The drawing and the
// geometry below take the window's size as an argument where they can, so that they work on any
// painter without a window.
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

    // Hooks the dialog and takes the caption buttons off its window-system frame; false, hooking
    // nothing, without a dialog or a loaded theme. The frame shows once the dialog's frame is asked for
    // again (SetWindowPos with SWP_FRAMECHANGED).
    bool InstallOn(CDialog* window);
    bool HandleMessage(QEvent* event) override;

    // Paints the frame now when the window is painting its frame, else has the window do it soon.
    void PaintFrame();
    // The whole frame of a window of that size: borders, the title bar with its caption buttons, the
    // small icon and the caption. Where usesTran is set, key pixels of the title bar are left out.
    void DrawFrame(QPainter& target, int width, int height, const QIcon& icon) const;
    // The window's shape: everything below the title bar and the title bar's pixels that are not the key.
    QRegion BuildWindowRegion(int width) const;
    QRegion BuildWindowRegion(int width, int height) const;

    // Where a point lies: x and y on the screen, or a point of a window of that size.
    int SkinHitTest(int x, int y) const;
    int SkinHitTest(const QPoint& point, int width, int height) const;
    // A caption button's rectangle in the coordinates of a window that wide; none when the button has no
    // image.
    std::optional<SkinRect> CaptionButtonRect(int action) const;
    std::optional<SkinRect> CaptionButtonRect(int action, int width) const;
    void DrawCaptionButton(int action, QPainter& target, int state, int width) const;

    // The state's part of each image along a strip: the Top strip from x0 over width columns, the Bottom
    // strip at row y, the Left strip at column 0 and the Right strip at column x over height rows.
    // Nothing is drawn outside the strip's own span.
    void DrawTopStrip(int x0, int width, QPainter& target, bool inactive) const;
    void DrawBottomStrip(int x0, int y, int width, QPainter& target, bool inactive) const;
    void DrawLeftStrip(int height, QPainter& target, bool inactive) const;
    void DrawRightStrip(int x, int height, QPainter& target, bool inactive) const;
    // The title bar of a window that wide as its strips make it, before buttons, icon and caption.
    QImage ComposeTitleBar(int width, bool inactive) const;

    void MaximizeToWorkArea();
    void RestoreFromMaximized();
    void ShowSystemMenu(int x, int y);
    bool HandleMenuCommand(quintptr wParam, qintptr lParam);

    QString caption;  // filled from the window's title when empty at paint time
    bool active = false;
    int windowState = WINDOW_NORMAL;
    int stateBeforeMinimize = WINDOW_NORMAL;
    QRect normalRect;  // the window's rectangle before it was maximized, on the screen
    bool sizable = false;
    bool hasMinimizeBox = false;
    bool hasMaximizeBox = false;
    int hoverCode = 0;  // the hit-test code of the last move or press over the frame
    int pressedCode = 0;
    int lastHoverCode = 0;

private:
    CDialog* dialog() const;
    void handle(WindowMessage& message);
    void OnNcMouseMove(int code);
    void OnNcLButtonDown(int code, const QPoint& cursor);
    void OnNcLButtonUp(int code);
    void OnNcLButtonDblClk(int code);
    void OnSysCommand(quintptr command);
    void Minimize();
    void RestoreFromMinimized();
    void DrawCaption(QPainter& target, int width) const;

    void DiscardTheme();
    bool LoadFrameImages(const ThemeFile& theme, const QString& themePath);
    void ReadSlices(const ThemeFile& theme);
    bool LoadCaptionButton(const ThemeFile& theme, const QString& themePath, int index, int frameCount);
    void ReadColours(const ThemeFile& theme);
};

}  // namespace corvelle
