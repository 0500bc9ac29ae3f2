#include "skin/BitmapRegion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "skin/SkinBitmap.h"

namespace corvelle {
namespace {

constexpr std::uint32_t COLOUR_BITS = 0x00FFFFFFu;
constexpr int BLOCK = 16;  // pixels compared in one step

// Bit i set when pixels[i] is not the key, for the BLOCK pixels from there.
class OpaqueBits {
public:
    explicit OpaqueBits(std::uint32_t packedKey) : m_key(packedKey) {}

    unsigned operator()(const std::uint32_t* pixels) const {
#if defined(__SSE2__)
        const __m128i colour = _mm_set1_epi32(static_cast<int>(COLOUR_BITS));
        const __m128i key = _mm_set1_epi32(static_cast<int>(m_key));
        const auto isKey = [&](int offset) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + offset));
            return _mm_cmpeq_epi32(_mm_and_si128(four, colour), key);
        };
        // Each comparison gives all ones or all zeros per pixel; packing keeps that, a byte per pixel.
        const __m128i low = _mm_packs_epi32(isKey(0), isKey(4));
        const __m128i high = _mm_packs_epi32(isKey(8), isKey(12));
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & 0xFFFFu;
#else
        unsigned bits = 0;
        for (int i = 0; i < BLOCK; ++i) {
            bits |= static_cast<unsigned>(isOpaque(pixels[i])) << i;
        }
        return bits;
#endif
    }

    bool isOpaque(std::uint32_t pixel) const {
        return (pixel & COLOUR_BITS) != m_key;
    }

private:
    std::uint32_t m_key;
};

// Gathers the runs of one row: a run opens where a pixel is opaque after a key pixel (or at the row's
// start) and closes at the next key pixel (or at the row's end).
class RowRuns {
public:
    RowRuns(std::vector<QRect>& runs, int y) : m_runs(runs), m_y(y) {}

    // The pixels from x on; bit i of opaque tells pixel x + i, for count pixels.
    void add(int x, unsigned opaque, int count) {
        // Where the pixels change between key and opaque, the one before the first included.
        unsigned edges = (opaque ^ ((opaque << 1) | m_lastOpaque)) & ((1u << count) - 1);
        while (edges != 0) {
            const int at = x + __builtin_ctz(edges);
            edges &= edges - 1;
            if (m_start < 0) {
                m_start = at;
            } else {
                m_runs.emplace_back(m_start, m_y, at - m_start, 1);
                m_start = -1;
            }
        }
        m_lastOpaque = (opaque >> (count - 1)) & 1u;
    }

    void end(int width) {
        if (m_start >= 0) {
            m_runs.emplace_back(m_start, m_y, width - m_start, 1);
        }
    }

private:
    std::vector<QRect>& m_runs;
    int m_y;
    int m_start = -1;
    unsigned m_lastOpaque = 0;
};

// The runs of one call, in a list the thread keeps: a list made afresh for every call of a large
// region costs more in page faults than the search itself.
std::vector<QRect>& runList() {
    thread_local std::vector<QRect> runs;
    runs.clear();
    return runs;
}

}  // namespace

SkinRect RegionRects::at(int index) const {
    const QRect& rect = m_region.begin()[index];
    return SkinRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

std::vector<SkinRect> RegionRects::toVector() const {
    std::vector<SkinRect> rects;
    rects.reserve(static_cast<std::size_t>(count()));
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
    const int width = image.width();
    const int height = image.height();
    const OpaqueBits opaqueBits(PackRegionKey(key));
    std::vector<QRect>& runs = runList();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        RowRuns rowRuns(runs, y);
        int x = 0;
        for (; x + BLOCK <= width; x += BLOCK) {
            rowRuns.add(x, opaqueBits(row + x), BLOCK);
        }
        for (; x < width; ++x) {
            rowRuns.add(x, opaqueBits.isOpaque(row[x]) ? 1u : 0u, 1);
        }
        rowRuns.end(width);
    }
    BitmapRegion result;
    result.region.setRects(runs.data(), static_cast<int>(runs.size()));
    return result;
}

BitmapRegion CreateRegionFromBitmap(const CSkinBitmap& bitmap, ColourRef key) {
    return CreateRegionFromBitmap(bitmap.Image(), key);
}

}  // namespace corvelle
