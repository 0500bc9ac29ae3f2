// Where a point of the framed window lies: the fourteen zones, the first that holds the point wins.
#include "controls/WindowMessages.h"
#include "skin/SkinFrame.h"

namespace corvelle {
namespace {

bool holds(const SkinRect& zone, const QPoint& point) {
    return point.x() >= zone.left && point.x() < zone.right && point.y() >= zone.top &&
           point.y() < zone.bottom;
}

}  // namespace

int CSkinFrame::SkinHitTest(const QPoint& point, int width, int height) const {
    const int tB = topBarHeight;
    const int bB = bottomBarHeight;
    const int lB = leftBorderWidth;
    const int rB = rightBorderWidth;
    const auto button = [&](int action) {
        const std::optional<SkinRect> place = CaptionButtonRect(action, width);
        return place && holds(*place, point);
    };
    if (button(ACTION_CLOSE)) {
        return HTCLOSE;
    }
    if (hasMinimizeBox && button(ACTION_MINIMIZE)) {
        return HTMINBUTTON;
    }
    if (hasMaximizeBox && button(ACTION_MAXIMIZE)) {
        return HTMAXBUTTON;
    }
    if (holds({lB, SMALL_ICON_TOP, lB + SM_CXSMICON, SMALL_ICON_TOP + SM_CYSMICON}, point)) {
        return HTSYSMENU;
    }
    if (sizable && windowState != WINDOW_MAXIMIZED) {
        // The top-right corner is as wide as the left border, the top edge as high as the bottom border.
        const struct {
            SkinRect zone;
            int code;
        } borders[] = {
            {{0, 0, lB, tB}, HTTOPLEFT},
            {{width - lB, 0, width, tB}, HTTOPRIGHT},
            {{0, height - bB, lB, height}, HTBOTTOMLEFT},
            {{width - rB, height - bB, width, height}, HTBOTTOMRIGHT},
            {{0, tB, lB, height - bB}, HTLEFT},
            {{width - rB, tB, width, height - bB}, HTRIGHT},
            {{lB, height - bB, width - rB, height}, HTBOTTOM},
            {{lB, 0, width - rB, bB}, HTTOP},
        };
        for (const auto& border : borders) {
            if (holds(border.zone, point)) {
                return border.code;
            }
        }
    }
    if (holds({lB, SMALL_ICON_TOP, width - rB, tB}, point)) {
        return HTCAPTION;
    }
    return HTCLIENT;
}

}  // namespace corvelle
