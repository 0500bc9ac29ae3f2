/*
 * Cuts a strip bitmap into pixmaps of equal width, turns the mask colour transparent and hands the
 * images out by index. Until Create has succeeded once, the other methods report an empty list.
 */
#include "controls/ImageList.h"

#include <QImage>

#include "res/Resources.h"

namespace corvelle {

bool CImageList::Create(unsigned bitmapId, int imageWidth, QRgb maskColour) {
    const QString path = bitmapResourcePath(bitmapId);
    QImage strip(path);
    if (path.isEmpty() || strip.isNull() || imageWidth <= 0 || strip.width() < imageWidth) {
        return false;
    }
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    // The pixels carry an alpha value, so the key is made opaque to match them.
    const QRgb key = maskColour | 0xff000000u;
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            if (line[x] == key) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    m_images.clear();
    // A remainder narrower than one image is dropped: a strip of 70 pixels cut at 16 gives four
    // images.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth) {
        m_images.push_back(QPixmap::fromImage(strip.copy(x, 0, imageWidth, strip.height())));
    }
    return true;
}

QPixmap CImageList::image(int index) const {
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<size_t>(index)] : QPixmap();
}

QSize CImageList::imageSize() const {
    return m_images.empty() ? QSize() : m_images.front().size();
}

}  // namespace corvelle
