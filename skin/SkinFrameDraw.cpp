// The frame's drawing: the four strips, the title bar composed off-screen, the caption buttons, the small
// icon and the caption, and the window's shape. Nothing here needs a window.
#include <algorithm>
#include <cstdint>

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include "controls/WindowMessages.h"
#include "skin/BitmapRegion.h"
#include "skin/CaptionText.h"
#include "skin/SkinDraw.h"
#include "skin/SkinFrame.h"

namespace corvelle {
namespace {

// Copies source to (x, y), leaving out what falls outside span.
void blitInSpan(QPainter& target, const CSkinBitmap& image, SkinRect source, int x, int y,
                const SkinRect& span) {
    const std::int64_t right = std::int64_t{x} + source.width();
    const std::int64_t bottom = std::int64_t{y} + source.height();
    if (x < span.left) {
        source.left += span.left - x;
        x = span.left;
    }
    if (y < span.top) {
        source.top += span.top - y;
        y = span.top;
    }
    if (right > span.right) {
        source.right -= static_cast<int>(right - span.right);
    }
    if (bottom > span.bottom) {
        source.bottom -= static_cast<int>(bottom - span.bottom);
    }
    if (!source.isEmpty()) {
        BlitBitmap(target, image, &source, x, y);
    }
}

// One strip: a fixed first part, copies of the middle slice [start, end) as many as its length needs (a
// copy that reaches past the strip's end cut there, and the cut kept for later copies), and a fixed last
// part that ends endGap before the strip's end, the image's last omitLast columns left out. Along is x
// for a horizontal strip, y for a vertical one; state is the part of the image the window's state shows.
struct Strip {
    bool horizontal;
    SkinRect state;
    int origin;  // where the strip starts along it
    int across;  // its row (horizontal) or column (vertical)
    int length;
    int start;
    int end;
    int omitLast;
    int endGap;
};

void drawStrip(QPainter& target, const CSkinBitmap& image, const Strip& strip) {
    const int extent = strip.horizontal ? strip.state.width() : strip.state.height();
    const int middle = strip.end - strip.start;
    if (strip.length <= 0 || extent <= 0 || middle <= 0) {
        return;
    }
    const SkinRect span = strip.horizontal
                              ? SkinRect{strip.origin, strip.across, strip.origin + strip.length,
                                         strip.across + strip.state.height()}
                              : SkinRect{strip.across, strip.origin, strip.across + strip.state.width(),
                                         strip.origin + strip.length};
    const auto part = [&](int from, int to, std::int64_t place) {
        if (to <= from || place < INT32_MIN || place > INT32_MAX) {
            return;
        }
        const int at = static_cast<int>(place);
        if (strip.horizontal) {
            blitInSpan(target, image, {from, strip.state.top, to, strip.state.bottom}, at, strip.across,
                       span);
        } else {
            blitInSpan(target, image, {strip.state.left, from, strip.state.right, to}, strip.across, at,
                       span);
        }
    };
    part(0, strip.start, strip.origin);

    const std::int64_t stripEnd = std::int64_t{strip.origin} + strip.length;
    const std::int64_t copies = std::max<std::int64_t>((std::int64_t{strip.length} - extent) / middle + 1, 0);
    int right = strip.end;
    for (std::int64_t copy = 0; copy <= copies; ++copy) {
        const std::int64_t place = std::int64_t{strip.origin} + strip.start + copy * middle;
        // A copy placed at or past the end is cut to nothing, and so is every one after it.
        if (place >= stripEnd) {
            break;
        }
        const std::int64_t overshoot = place + (right - strip.start) - stripEnd;
        if (overshoot > 0) {
            right -= static_cast<int>(overshoot);
        }
        part(strip.start, right, place);
    }

    const int lastEnd = extent - strip.omitLast;
    part(strip.end, lastEnd, stripEnd - strip.endGap - (lastEnd - strip.end));
}

// The rows (Top, Bottom) or columns (Left, Right) of an image that a state shows: the first half when
// active, the rest when inactive.
SkinRect stateRows(const CSkinBitmap& image, int half, bool inactive) {
    return inactive ? SkinRect{0, half, image.Width(), image.Height()} : SkinRect{0, 0, image.Width(), half};
}
SkinRect stateColumns(const CSkinBitmap& image, int half, bool inactive) {
    return inactive ? SkinRect{half, 0, image.Width(), image.Height()} : SkinRect{0, 0, half, image.Height()};
}

}  // namespace

void CSkinFrame::DrawTopStrip(int x0, int width, QPainter& target, bool inactive) const {
    drawStrip(
        target, topImage,
        Strip{true, stateRows(topImage, topBarHeight, inactive), x0, 0, width, topMidStart, topMidEnd, 1, 0});
}

void CSkinFrame::DrawBottomStrip(int x0, int y, int width, QPainter& target, bool inactive) const {
    drawStrip(target, bottomImage,
              Strip{true, stateRows(bottomImage, bottomBarHeight, inactive), x0, y, width, bottomMidStart,
                    bottomMidEnd, 1, 1});
}

void CSkinFrame::DrawLeftStrip(int height, QPainter& target, bool inactive) const {
    drawStrip(target, leftImage,
              Strip{false, stateColumns(leftImage, leftBorderWidth, inactive), 0, 0, height, leftMidStart,
                    leftMidEnd, 0, 0});
}

void CSkinFrame::DrawRightStrip(int x, int height, QPainter& target, bool inactive) const {
    drawStrip(target, rightImage,
              Strip{false, stateColumns(rightImage, rightBorderWidth, inactive), 0, x, height, rightMidStart,
                    rightMidEnd, 0, 0});
}

QImage CSkinFrame::ComposeTitleBar(int width, bool inactive) const {
    if (width <= 0 || topBarHeight <= 0) {
        return QImage();
    }
    QImage bar(width, topBarHeight, QImage::Format_RGB32);
    if (bar.isNull()) {
        return bar;
    }
    bar.fill(Qt::black);
    QPainter painter(&bar);
    DrawTopStrip(leftBorderWidth, width - rightBorderWidth - leftBorderWidth + 1, painter, inactive);
    // At their images' own heights, so that their fixed upper parts make the title bar's corners.
    DrawLeftStrip(leftImage.Height(), painter, inactive);
    DrawRightStrip(width - rightBorderWidth, rightImage.Height(), painter, inactive);
    return bar;
}

std::optional<SkinRect> CSkinFrame::CaptionButtonRect(int action, int width) const {
    SkinRect given;
    switch (action) {
        case ACTION_CLOSE:
            if (closeImage.IsEmpty()) {
                return std::nullopt;
            }
            given = closeRect;
            break;
        case ACTION_MAXIMIZE:
            if (maximizeImage.IsEmpty()) {
                return std::nullopt;
            }
            given = windowState == WINDOW_MAXIMIZED && !restoreImage.IsEmpty() ? restoreRect : maximizeRect;
            break;
        case ACTION_MINIMIZE:
            if (minimizeImage.IsEmpty()) {
                return std::nullopt;
            }
            given = minimizeRect;
            break;
        default:
            return std::nullopt;
    }
    return SkinRect{width - given.right, given.top, width - given.left, given.bottom};
}

void CSkinFrame::DrawCaptionButton(int action, QPainter& target, int state, int width) const {
    const std::optional<SkinRect> place = CaptionButtonRect(action, width);
    if (!place || (action == ACTION_MAXIMIZE && !hasMaximizeBox) ||
        (action == ACTION_MINIMIZE && !hasMinimizeBox)) {
        return;
    }
    const CSkinBitmap* image = &closeImage;
    if (action == ACTION_MINIMIZE) {
        image = &minimizeImage;
    } else if (action == ACTION_MAXIMIZE) {
        image = windowState == WINDOW_MAXIMIZED && !restoreImage.IsEmpty() ? &restoreImage : &maximizeImage;
    }
    const int frameWidth = place->width();
    if (frameWidth <= 0) {
        return;
    }
    // Every button takes its height from the close button's image.
    const SkinRect source{state * frameWidth, 0, (state + 1) * frameWidth, closeImage.Height()};
    BlitKeyed(target, *image, source, place->left, place->top, transColour, usesTran);
}

void CSkinFrame::DrawCaption(QPainter& target, int width) const {
    const int right = topMidEnd + width - topImage.Width();
    const QRect box(textShift, textShiftVert, right - textShift, topBarHeight - textShiftVert);
    if (caption.isEmpty() || box.width() <= 0 || box.height() <= 0) {
        return;
    }
    // No "System" font here: the application's font, bold, as a caption is.
    QFont font = QGuiApplication::font();
    font.setBold(true);
    target.setFont(font);
    target.setPen(toQColor(active ? titleTextColour : inactiveTitleTextColour));
    target.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    elideAtWordEnd(caption, QFontMetrics(font), box.width()));
}

void CSkinFrame::DrawFrame(QPainter& target, int width, int height, const QIcon& icon) const {
    const bool inactive = !active;
    target.save();
    target.setClipRegion(QRegion(0, 0, width, height).subtracted(QRegion(0, 0, width, topBarHeight)),
                         Qt::IntersectClip);
    DrawLeftStrip(height, target, inactive);
    DrawRightStrip(width - rightBorderWidth, height, target, inactive);
    DrawBottomStrip(leftBorderWidth, height - bottomBarHeight, width - rightBorderWidth - leftBorderWidth,
                    target, inactive);
    target.restore();

    QImage bar = ComposeTitleBar(width, inactive);
    if (bar.isNull()) {
        return;
    }
    target.save();
    if (usesTran != 0) {
        const QRegion below(0, topBarHeight, width, std::max(0, height - topBarHeight));
        target.setClipRegion(below.xored(CreateRegionFromBitmap(bar, transColour).region), Qt::IntersectClip);
    }
    {
        QPainter painter(&bar);
        const auto stateOf = [&](int code) {
            return pressedCode == code ? BUTTON_PRESSED : hoverCode == code ? BUTTON_HOVER : BUTTON_NORMAL;
        };
        DrawCaptionButton(ACTION_CLOSE, painter, stateOf(HTCLOSE), width);
        DrawCaptionButton(ACTION_MINIMIZE, painter, stateOf(HTMINBUTTON), width);
        DrawCaptionButton(ACTION_MAXIMIZE, painter, stateOf(HTMAXBUTTON), width);
        if (!icon.isNull()) {
            painter.drawPixmap(QRect(leftBorderWidth, SMALL_ICON_TOP, SM_CXSMICON, SM_CYSMICON),
                               icon.pixmap(QSize(SM_CXSMICON, SM_CYSMICON)));
        }
        DrawCaption(painter, width);
    }
    target.drawImage(0, 0, bar);
    target.restore();
}

QRegion CSkinFrame::BuildWindowRegion(int width, int height) const {
    const QRegion below(0, topBarHeight, width, std::max(0, height - topBarHeight));
    const QImage bar = ComposeTitleBar(width, false);
    if (bar.isNull()) {
        return below;
    }
    return below.xored(CreateRegionFromBitmap(bar, transColour).region);
}

}  // namespace corvelle
