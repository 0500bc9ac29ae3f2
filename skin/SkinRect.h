#pragma once

#include <QRect>

namespace corvelle {

// A rectangle as the skin's geometry writes it: {left, top, right, bottom}, right and bottom exclusive.
struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }

    friend constexpr bool operator==(const SkinRect&, const SkinRect&) = default;
};

}  // namespace corvelle
