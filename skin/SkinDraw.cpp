/*
 * Draws parts of a bitmap onto a painter: as they are, scaled, or with one colour left out.
 * BlitBitmap, StretchBitmap and BlitTransparent first pass the source through cutToImage, which
 * limits it to the image and moves the target place to match; BlitKeyed and BlitWhole only choose
 * arguments for them. No state is kept between calls, and the functions that change the painter's
 * settings save and restore them.
 */
#include "skin/SkinDraw.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QPainter>

#include "skin/SkinBitmap.h"

namespace corvelle {
namespace {

// A source rectangle cut to the image, and where its first pixel goes.
struct CutSource {
    QRect source;
    QPoint place;
};

std::optional<CutSource> cutToImage(const QImage& image, const SkinRect& source, int x, int y) {
    // In 64 bits: the rectangle and the place come from outside and may be near the int range's ends.
    const std::int64_t left = std::max<std::int64_t>(source.left, 0);
    const std::int64_t top = std::max<std::int64_t>(source.top, 0);
    const std::int64_t right = std::min<std::int64_t>(source.right, image.width());
    const std::int64_t bottom = std::min<std::int64_t>(source.bottom, image.height());
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    const std::int64_t placeX = std::int64_t{x} + left - source.left;
    const std::int64_t placeY = std::int64_t{y} + top - source.top;
    // Only the upper end needs a check: left and top are never less than the source's own, so the
    // place cannot fall below x and y.
    if (placeX > INT32_MAX || placeY > INT32_MAX) {
        return std::nullopt;
    }
    return CutSource{QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                           static_cast<int>(bottom - top)),
                     QPoint(static_cast<int>(placeX), static_cast<int>(placeY))};
}

SkinRect wholeImage(const CSkinBitmap& bitmap) {
    return SkinRect{0, 0, bitmap.Width(), bitmap.Height()};
}

// Subtracts as doubles, since the difference of two far-apart ints can overflow int.
double span(int from, int to) {
    return static_cast<double>(to) - static_cast<double>(from);
}

}  // namespace

bool BlitBitmap(QPainter& target, const CSkinBitmap& bitmap, const SkinRect* source, int x, int y) {
    const SkinRect whole = wholeImage(bitmap);
    if (const auto cut = cutToImage(bitmap.Image(), source != nullptr ? *source : whole, x, y)) {
        target.drawImage(cut->place, bitmap.Image(), cut->source);
    }
    return true;
}

bool StretchBitmap(QPainter& target, const CSkinBitmap& bitmap, const SkinRect* source,
                   const SkinRect* destination) {
    if (destination == nullptr) {
        return false;
    }
    const SkinRect from = source != nullptr ? *source : wholeImage(bitmap);
    // A source without width or height would make the scales below divide by zero.
    if (from.isEmpty() || destination->isEmpty() || bitmap.IsEmpty()) {
        return true;
    }
    // The part of the source inside the image, and the part of the destination it scales to.
    const auto cut = cutToImage(bitmap.Image(), from, 0, 0);
    if (!cut) {
        return true;
    }
    const double scaleX = span(destination->left, destination->right) / span(from.left, from.right);
    const double scaleY = span(destination->top, destination->bottom) / span(from.top, from.bottom);
    // For a source from 0 to 10, an image 8 wide and a destination from 0 to 100, scaleX is 10 and
    // the image fills 0 to 80; the other 20 pixels stay untouched.
    const QRectF to(destination->left + (cut->source.left() - from.left) * scaleX,
                    destination->top + (cut->source.top() - from.top) * scaleY, cut->source.width() * scaleX,
                    cut->source.height() * scaleY);
    target.save();
    // Smoothing would blend neighbouring pixels into colours that no longer match a key.
    target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    target.drawImage(to, bitmap.Image(), QRectF(cut->source));
    target.restore();
    return true;
}

void BlitTransparent(QPainter& target, const CSkinBitmap& bitmap, const SkinRect& source, int x, int y,
                     ColourRef key) {
    const auto cut = cutToImage(bitmap.Image(), source, x, y);
    if (!cut) {
        return;
    }
    // A copy whose key pixels are fully transparent, laid over the target.
    QImage piece(cut->source.size(), QImage::Format_ARGB32_Premultiplied);
    if (piece.isNull()) {
        return;
    }
    const std::uint32_t packed = pixelOf(key) & 0x00FFFFFFu;
    for (int row = 0; row < piece.height(); ++row) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(bitmap.Image().constScanLine(cut->source.top() + row)) +
            cut->source.left();
        auto* to = reinterpret_cast<std::uint32_t*>(piece.scanLine(row));
        for (int column = 0; column < piece.width(); ++column) {
            const std::uint32_t colour = from[column] & 0x00FFFFFFu;
            to[column] = colour == packed ? 0u : colour | 0xFF000000u;
        }
    }
    target.save();
    // Another mode set by the caller, such as Source, would let the transparent pixels wipe the
    // target.
    target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    target.drawImage(cut->place, piece);
    target.restore();
}

bool BlitKeyed(QPainter& target, const CSkinBitmap& bitmap, const SkinRect& source, int x, int y,
               ColourRef key, int useKey) {
    if (useKey != 0) {
        BlitTransparent(target, bitmap, source, x, y, key);
    } else {
        BlitBitmap(target, bitmap, &source, x, y);
    }
    return true;
}

bool BlitWhole(QPainter& target, const SkinRect& rectangle, const CSkinBitmap& bitmap) {
    const SkinRect source{0, 0, rectangle.width(), rectangle.height()};
    return BlitBitmap(target, bitmap, &source, rectangle.left, rectangle.top);
}

}  // namespace corvelle
