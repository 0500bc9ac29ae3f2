// Any bytes as an image and a key: two bytes give the size (up to 128 x 64, 0 allowed), three the key, one
// the pixel format, and every further byte a pixel (below 96 the key, else a colour of its own; the
// pixels repeat when the bytes run out). The region's rectangles must be exactly the runs a plain walk
// over the pixels finds, in order, and the region must hold exactly the pixels that are not the key.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QImage>
#include <QRegion>

#include "skin/BitmapRegion.h"

namespace {

using namespace corvelle;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const QImage::Format FORMATS[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB16,
                                  QImage::Format_RGB888};

QImage imageOf(const uint8_t* data, size_t size, ColourRef key) {
    const int width = data[0] % 129;
    const int height = data[1] % 65;
    QImage image(width, height, QImage::Format_ARGB32);
    const uint8_t* pixels = data + 6;
    const size_t count = size - 6;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t byte = count == 0 ? 0 : pixels[static_cast<size_t>(y * width + x) % count];
            image.setPixel(x, y,
                           byte < 96 ? qRgba(redOf(key), greenOf(key), blueOf(key), byte)
                                     : qRgba(byte, byte * 3 % 256, byte * 7 % 256, 255 - byte));
        }
    }
    return image.convertToFormat(FORMATS[data[5] % 4]);
}

bool opaqueAt(const QImage& screen, int x, int y, ColourRef key) {
    return (screen.pixel(x, y) & 0xFFFFFFu) != PackRegionKey(key);
}

// The runs of each row, found the plain way.
std::vector<SkinRect> plainRuns(const QImage& screen, ColourRef key) {
    std::vector<SkinRect> runs;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (opaqueAt(screen, x, y, key)) {
                if (x == 0 || !opaqueAt(screen, x - 1, y, key)) {
                    runs.push_back(SkinRect{x, y, x + 1, y + 1});
                } else {
                    ++runs.back().right;
                }
            }
        }
    }
    return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    const ColourRef key = makeColourRef(data[2], data[3], data[4]);
    const QImage image = imageOf(data, size, key);
    const BitmapRegion made = CreateRegionFromBitmap(image, key);
    // Compared in the screen format, as the region builder compares other formats.
    const QImage screen = image.convertToFormat(QImage::Format_RGB32);
    require(made.rects().toVector() == plainRuns(screen, key));
    require(made.region.rectCount() == made.rects().count());
    // Every pixel of the region's rectangles exactly once, and those are the pixels that are not the key.
    std::vector<int> covered(static_cast<size_t>(screen.width() * screen.height()), 0);
    for (const QRect& rect : made.region) {
        require(rect.left() >= 0 && rect.top() >= 0 && rect.right() < screen.width() &&
                rect.bottom() < screen.height());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                ++covered[static_cast<size_t>(y * screen.width() + x)];
            }
        }
    }
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            require(covered[static_cast<size_t>(y * screen.width() + x)] ==
                    (opaqueAt(screen, x, y, key) ? 1 : 0));
        }
    }
    return 0;
}
