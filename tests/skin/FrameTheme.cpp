/*
 * Writes a throwaway theme whose pixels record their own origin, so that a test can draw a frame
 * and trace a pixel back to its image. sourcePixel packs image id, column and row into a colour
 * and sourceOf unpacks them; the two must change together. writeFrameTheme paints the images that
 * way, overwrites some pixels with the key colour, saves them losslessly and then joins the text
 * fragments into the theme file.
 */
#include "tests/skin/FrameTheme.h"

#include <ostream>

#include <QTest>

#include "tests/skin/SkinFiles.h"
#include "tests/support/TempDir.h"

namespace corvelle::test {
namespace {

// Must equal TransColor in COLOURS. Its blue of 255 is no image id, so sourceOf reports image 0
// for it.
const QRgb KEY = qRgb(255, 0, 255);

QImage sourceImage(int image, int width, int height) {
    QImage result(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            result.setPixel(x, y, sourcePixel(image, x, y));
        }
    }
    return result;
}

// A caption button of three frames of 4 x 4; each frame's first column is the key.
QImage captionButton(int image) {
    QImage result = sourceImage(image, 12, 4);
    for (int frame = 0; frame < 3; ++frame) {
        for (int y = 0; y < 4; ++y) {
            result.setPixel(frame * 4, y, KEY);
        }
    }
    return result;
}

// Ends inside its section on purpose: writeFrameTheme appends UsesTran and ButtonCount to it.
const char* const FRAME_SECTION = R"([Personality]
Top=top.bmp
Left=left.bmp
Right=right.bmp
Bottom=bottom.bmp
TopTopHeight=3
TopBotHeight=7
LeftTopHeight=3
LeftBotHeight=3
RightTopHeight=3
RightBotHeight=3
BottomTopHeight=1
BottomBotHeight=2
ButtonImgCount=3
TextShift=30
TextShiftVert=0
)";

// XCoord counts from the window's right edge: at width 100, close starts at 100 - 8 = 92. Maximize
// and restore share action and place.
const char* const CAPTION_BUTTONS = R"(ButtonCount=4
[Button0]
ButtonImage=close.bmp
Action=0
XCoord=8
YCoord=1
[Button1]
ButtonImage=maximize.bmp
Action=1
XCoord=13
YCoord=1
[Button2]
ButtonImage=restore.bmp
Action=1
XCoord=13
YCoord=1
[Button3]
ButtonImage=minimize.bmp
Action=2
XCoord=18
YCoord=1
)";

const char* const COLOURS = R"([Colours]
TitleText=255 255 255
InactiveTitleText=0 0 0
TransColor=255 0 255
)";

const char* const FACE = R"([Buttons]
Bitmap=face.png
TopHeight=3
BottomHeight=3
LeftWidth=3
RightWidth=3
)";

}  // namespace

// The factor 8 keeps x and y within a byte only up to 31.
QRgb sourcePixel(int image, int x, int y) {
    return qRgb(x * 8, y * 8, image);
}

Source sourceOf(QRgb pixel) {
    const int image = qBlue(pixel);
    // Zero is a multiple of ten too, so it needs its own test.
    if (image == 0 || image % 10 != 0 || image > MINIMIZE_IMAGE) {
        return {};
    }
    return {image, qRed(pixel) / 8, qGreen(pixel) / 8};
}

// GoogleTest prints a mismatched Source through this.
std::ostream& operator<<(std::ostream& out, const Source& source) {
    return out << "{image " << source.image << ", " << source.x << ", " << source.y << "}";
}

QRgb faceColour(int frame) {
    return qRgb(40 * (frame + 1), 100, 30);
}

QImage testFace() {
    QImage face(60, 12, QImage::Format_RGB32);
    for (int frame = 0; frame < 5; ++frame) {
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                face.setPixel(frame * 12 + x, y, x < 3 && y < 3 ? KEY : faceColour(frame));
            }
        }
    }
    return face;
}

void doubleClick(QWidget* widget, const QPoint& point) {
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
}

QString writeFrameTheme(const std::filesystem::path& folder, const FrameThemeOptions& options) {
    // The title bar's key pixels: the Left image's two top-left pixels of each state (a rounded corner),
    // the Right image's top-right pixel of each state, and one pixel of the Top image's fixed right part.
    QImage top = sourceImage(TOP_IMAGE, 12, 2 * TEST_TOP_BAR);
    top.setPixel(9, 0, KEY);
    top.setPixel(9, TEST_TOP_BAR, KEY);
    QImage left = sourceImage(LEFT_IMAGE, 2 * TEST_LEFT_BORDER, 10);
    // The two states lie side by side, active at column 0 and inactive at column 2; in the top
    // image they are stacked instead, 6 rows apart.
    for (const int x : {0, TEST_LEFT_BORDER}) {
        left.setPixel(x, 0, KEY);
        left.setPixel(x + 1, 0, KEY);
        left.setPixel(x, 1, KEY);
    }
    QImage right = sourceImage(RIGHT_IMAGE, 2 * TEST_RIGHT_BORDER, 10);
    right.setPixel(TEST_RIGHT_BORDER - 1, 0, KEY);
    right.setPixel(2 * TEST_RIGHT_BORDER - 1, 0, KEY);
    saveImage(folder / "top.bmp", top);
    saveImage(folder / "left.bmp", left);
    saveImage(folder / "right.bmp", right);
    saveImage(folder / "bottom.bmp", sourceImage(BOTTOM_IMAGE, 6, 2 * TEST_BOTTOM_BAR));
    saveImage(folder / "close.bmp", captionButton(CLOSE_IMAGE));
    saveImage(folder / "maximize.bmp", captionButton(MAXIMIZE_IMAGE));
    saveImage(folder / "restore.bmp", captionButton(RESTORE_IMAGE));
    saveImage(folder / "minimize.bmp", captionButton(MINIMIZE_IMAGE));
    saveImage(folder / "face.png", testFace());

    std::string ini = FRAME_SECTION;
    ini += "UsesTran=" + std::to_string(options.usesTran) + "\n";
    // Has to come before COLOURS, which opens a new section and would take ButtonCount with it.
    ini += options.captionButtons ? CAPTION_BUTTONS : "ButtonCount=0\n";
    ini += COLOURS;
    // Without this option face.png still exists, but the theme does not mention it.
    if (options.buttons) {
        ini += FACE;
    }
    writeFile(folder / "theme.ini", ini);
    return qtPath(folder / "theme.ini");
}

}  // namespace corvelle::test
