#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "skin/Colour.h"
#include "skin/SkinRect.h"

namespace corvelle {

class CSkinBitmap;

// The list starts with room for one rectangle per row and grows by REGION_GROWTH at a time. From
// REGION_LARGE_ROOM on it grows by half its room instead: in steps of 40 alone, an image where every other
// pixel is the key (a dithered title bar) copies the list thousands of times, seconds for each region.
inline constexpr int REGION_GROWTH = 40;
inline constexpr int REGION_LARGE_ROOM = 4096;

// The rectangles of a region made from a bitmap, in the order they were found: one per run of pixels
// that are not the key colour, row by row from the top, runs from the left. Each is one row high; runs
// are never merged across rows.
class RegionRects {
public:
    int count() const { return static_cast<int>(m_rects.size()); }
    // How many rectangles the list had room for when it was done.
    int room() const { return m_room; }
    SkinRect at(int index) const;
    std::vector<SkinRect> toVector() const;
    const QRect* data() const { return m_rects.data(); }

private:
    friend class RegionBuilder;

    std::vector<QRect> m_rects;
    int m_room = 0;
};

struct BitmapRegion {
    RegionRects rects;
    QRegion region;  // the union of the rectangles, in the image's own coordinates
};

// The key as it is compared with a pixel of the screen format: its colour bits, 0x00RRGGBB.
constexpr std::uint32_t PackRegionKey(ColourRef key) {
    return pixelOf(key) & 0x00FFFFFFu;
}

// Every pixel of the image that differs from key, as rectangles and as a region. One pass over the
// pixels; the only allocations are the rectangle list (and its growth) and the region's own copy.
// Images of another format than RGB32 or ARGB32 are converted first.
BitmapRegion CreateRegionFromBitmap(const QImage& image, ColourRef key);
BitmapRegion CreateRegionFromBitmap(const CSkinBitmap& bitmap, ColourRef key);

}  // namespace corvelle
