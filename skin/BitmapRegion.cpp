#include "skin/BitmapRegion.h"

#include "skin/SkinBitmap.h"

namespace corvelle {

// Keeps the list's room: rows at first, then more each time the count reaches the room.
class RegionBuilder {
public:
    explicit RegionBuilder(RegionRects& rects, int rows) : m_rects(rects) { grow(rows); }

    void add(int left, int y, int right) {
        m_rects.m_rects.emplace_back(left, y, right - left, 1);
        if (static_cast<int>(m_rects.m_rects.size()) == m_rects.m_room) {
            const int room = m_rects.m_room;
            grow(room + (room < REGION_LARGE_ROOM ? REGION_GROWTH : room / 2));
        }
    }

private:
    void grow(int room) {
        m_rects.m_room = room;
        m_rects.m_rects.reserve(static_cast<std::size_t>(room));
    }

    RegionRects& m_rects;
};

SkinRect RegionRects::at(int index) const {
    const QRect& rect = m_rects[static_cast<std::size_t>(index)];
    return SkinRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

std::vector<SkinRect> RegionRects::toVector() const {
    std::vector<SkinRect> rects;
    rects.reserve(m_rects.size());
    for (int i = 0; i < count(); ++i) {
        rects.push_back(at(i));
    }
    return rects;
}

BitmapRegion CreateRegionFromBitmap(const QImage& image, ColourRef key) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        !image.isNull()) {
        return CreateRegionFromBitmap(image.convertToFormat(QImage::Format_RGB32), key);
    }
    BitmapRegion result;
    const int width = image.width();
    const int height = image.height();
    RegionBuilder builder(result.rects, height);
    const std::uint32_t packed = PackRegionKey(key);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] & 0x00FFFFFFu) == packed) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const int start = x;
            while (x < width && (row[x] & 0x00FFFFFFu) != packed) {
                ++x;
            }
            builder.add(start, y, x);
        }
    }
    result.region.setRects(result.rects.data(), result.rects.count());
    return result;
}

BitmapRegion CreateRegionFromBitmap(const CSkinBitmap& bitmap, ColourRef key) {
    return CreateRegionFromBitmap(bitmap.Image(), key);
}

}  // namespace corvelle
