#pragma once

#include <vector>

#include <QPixmap>
#include <QRgb>

namespace corvelle {

// Images of one size cut from a strip bitmap of the program's resources; pixels of the mask colour are
// transparent.
class CImageList {
public:
    // False when the bitmap does not exist or is narrower than one image; nothing changes then.
    bool Create(unsigned bitmapId, int imageWidth, QRgb maskColour);
    bool isCreated() const { return !m_images.empty(); }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // A null pixmap for an index that does not exist.
    QPixmap image(int index) const;
    QSize imageSize() const;

private:
    std::vector<QPixmap> m_images;
};

}  // namespace corvelle
