#pragma once

#include <filesystem>
#include <string>

#include <QImage>
#include <QString>

class QWidget;

namespace corvelle::test {

// A small theme written for the frame and button tests. Its frame is tB 6, lB 2, rB 3 and bB 2 pixels;
// every pixel of its images says where it comes from (see sourceOf), so a test reads off a drawn frame
// which image, column and row each pixel was copied from. Key pixels (magenta) sit in the title bar's
// images at the places named below.
inline constexpr int TEST_TOP_BAR = 6;
inline constexpr int TEST_LEFT_BORDER = 2;
inline constexpr int TEST_RIGHT_BORDER = 3;
inline constexpr int TEST_BOTTOM_BAR = 2;

// The images' ids, carried in a pixel's blue channel.
enum TestImage {
    TOP_IMAGE = 10,
    LEFT_IMAGE = 20,
    RIGHT_IMAGE = 30,
    BOTTOM_IMAGE = 40,
    CLOSE_IMAGE = 50,
    MAXIMIZE_IMAGE = 60,
    RESTORE_IMAGE = 70,
    MINIMIZE_IMAGE = 80
};

// Where a drawn pixel was copied from; image 0 for a pixel no image gave (key, or a colour of its own).
struct Source {
    int image = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Source&) const = default;
};
QRgb sourcePixel(int image, int x, int y);
Source sourceOf(QRgb pixel);
std::ostream& operator<<(std::ostream& out, const Source& source);

struct FrameThemeOptions {
    bool buttons = true;  // the "Buttons" section with its face
    bool captionButtons = true;
    int usesTran = 1;
};

// Writes theme.ini and its images into folder and returns the theme file's path.
QString writeFrameTheme(const std::filesystem::path& folder, const FrameThemeOptions& options = {});

// The push-button face of the test theme: five frames of 12 x 12, frame k filled with faceColour(k),
// each with its top-left 3 x 3 corner magenta; slices of 3 on every side.
QRgb faceColour(int frame);
QImage testFace();

// A double click as the window system delivers it: press, release, the second press as a double click,
// release.
void doubleClick(QWidget* widget, const QPoint& point);

}  // namespace corvelle::test
