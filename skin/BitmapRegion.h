#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "skin/Colour.h"
#include "skin/SkinRect.h"

namespace corvelle {

class CSkinBitmap;

// The rectangles of a region made from a bitmap, in the order they were found: one per run of pixels
// that are not the key colour, row by row from the top, runs from the left. Each is one row high; runs
// are never merged across rows. They are read from the region itself, which holds them as they were found.
class RegionRects {
public:
    // Shares the region's data; nothing is copied.
    explicit RegionRects(QRegion region) : m_region(std::move(region)) {}

    int count() const { return m_region.rectCount(); }
    SkinRect at(int index) const;
    std::vector<SkinRect> toVector() const;

private:
    QRegion m_region;
};

// Every pixel of the image that differs from the key colour, in the image's own coordinates.
struct BitmapRegion {
    QRegion region;

    RegionRects rects() const { return RegionRects(region); }
};

// The key as it is compared with a pixel of the screen format: its colour bits, 0x00RRGGBB.
constexpr std::uint32_t PackRegionKey(ColourRef key) {
    return pixelOf(key) & 0x00FFFFFFu;
}

// Every pixel of the image that differs from key, as a region of one rectangle per run of such pixels in
// a row. One pass over the pixels, many at a time; the runs are gathered in a list that each thread keeps
// from one call to the next, so the only allocation of a call is the region's own copy of them. Images of
// another format than RGB32 or ARGB32 are converted first.
BitmapRegion CreateRegionFromBitmap(const QImage& image, ColourRef key);
BitmapRegion CreateRegionFromBitmap(const CSkinBitmap& bitmap, ColourRef key);

}  // namespace corvelle
