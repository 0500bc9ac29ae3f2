// Any bytes as a theme file, in a folder that holds a few real images under short names. Reading it may
// neither crash nor hang nor read outside an image, and what it loads must hold together: a loaded frame
// has its four images and every middle slice inside its image, button rectangles stay in the window
// coordinate range, a loaded push-button skin has its face with slices inside a frame, and no text is
// longer than its buffer.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include <QImage>

#include "skin/ButtonSkin.h"
#include "skin/SkinFrame.h"
#include "skin/ThemeColour.h"
#include "skin/ThemeFile.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelle;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The theme's folder, made once with images named t, l, r, b (frame), c (caption button) and f (face),
// and a truncated BMP named x.
class ImageFolder {
public:
    ImageFolder() {
        char pattern[] = "/tmp/corvelle-theme-fuzz-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        const struct {
            const char* name;
            int width;
            int height;
        } images[] = {{"t", 12, 9}, {"l", 4, 10}, {"r", 5, 11}, {"b", 12, 3}, {"c", 9, 5}, {"f", 10, 6}};
        for (const auto& image : images) {
            QImage pixels(image.width, image.height, QImage::Format_RGB32);
            pixels.fill(qRgb(255, 0, image.width * 20));
            pixels.save(QString::fromStdString((m_folder / image.name).string()), "BMP");
        }
        fs::copy_file(m_folder / "t", m_folder / "x");
        fs::resize_file(m_folder / "x", fs::file_size(m_folder / "x") - 7);
    }
    ~ImageFolder() { fs::remove_all(m_folder); }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    QString themePath() const { return QString::fromStdString((m_folder / "theme.ini").string()); }

private:
    fs::path m_folder;
};

void checkSlice(int start, int end, const CSkinBitmap& image, bool alongWidth) {
    const int extent = alongWidth ? image.Width() : image.Height();
    require(0 <= start && start < extent && start < end && end <= extent);
}

void checkCaptionButton(const CSkinBitmap& image, const SkinRect& rect) {
    if (image.IsEmpty()) {
        return;
    }
    require(rect.right >= -THEME_COORD_LIMIT && rect.right <= THEME_COORD_LIMIT);
    require(rect.top >= -THEME_COORD_LIMIT && rect.top <= THEME_COORD_LIMIT);
    require(rect.left <= rect.right && rect.right - rect.left <= image.Width());
    require(rect.bottom - rect.top == image.Height());
}

void checkFrame(const CSkinFrame& frame) {
    if (!frame.loaded) {
        return;
    }
    for (const CSkinBitmap* image :
         {&frame.topImage, &frame.leftImage, &frame.rightImage, &frame.bottomImage}) {
        require(!image->IsEmpty());
    }
    require(frame.topBarHeight == frame.topImage.Height() / 2);
    checkSlice(frame.topMidStart, frame.topMidEnd, frame.topImage, true);
    checkSlice(frame.leftMidStart, frame.leftMidEnd, frame.leftImage, false);
    checkSlice(frame.rightMidStart, frame.rightMidEnd, frame.rightImage, false);
    checkSlice(frame.bottomMidStart, frame.bottomMidEnd, frame.bottomImage, true);
    checkCaptionButton(frame.closeImage, frame.closeRect);
    checkCaptionButton(frame.maximizeImage, frame.maximizeRect);
    checkCaptionButton(frame.restoreImage, frame.restoreRect);
    checkCaptionButton(frame.minimizeImage, frame.minimizeRect);
    require(std::abs(frame.textShift) <= THEME_COORD_LIMIT &&
            std::abs(frame.textShiftVert) <= THEME_COORD_LIMIT);
}

void checkButtons(const ButtonSkin& buttons) {
    if (!buttons.loaded) {
        return;
    }
    require(!buttons.image.IsEmpty());
    const int frameWidth = buttons.image.Width() / BUTTON_FACE_FRAMES;
    for (const int height : {buttons.topHeight, buttons.bottomHeight}) {
        require(height >= 0 && height <= buttons.image.Height());
    }
    for (const int width : {buttons.leftWidth, buttons.rightWidth}) {
        require(width >= 0 && width <= frameWidth);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ImageFolder folder;
    const ThemeFile theme = ThemeFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"Top", "DialogBmp", "ButtonImage", "Bitmap"}) {
        require(theme.text("Personality", key).size() < THEME_VALUE_CHARS);
    }
    ReadThemeColour(theme, "Colours", "TitleText", MAGENTA);

    CSkinFrame frame;
    const bool loaded = frame.LoadTheme(theme, folder.themePath());
    require(loaded == frame.loaded);
    checkFrame(frame);
    // Read again into the same frame, as a second theme would be: the same outcome.
    require(frame.LoadTheme(theme, folder.themePath()) == loaded);
    checkFrame(frame);

    ButtonSkin buttons;
    buttons.LoadButtonSkin(theme, folder.themePath());
    checkButtons(buttons);
    return 0;
}
