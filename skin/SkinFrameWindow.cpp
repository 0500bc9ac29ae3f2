// The frame on its window: installing it, the message table, and what the caption buttons, the caption's
// double click and the system menu do to the window.
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include "controls/Dialog.h"
#include "controls/WindowMessages.h"
#include "skin/SkinFrame.h"
#include "skin/SystemMenu.h"

namespace corvelle {
namespace {

// Relies on the eight border codes having consecutive values, as in Windows, where they run from
// HTLEFT, 10, to HTBOTTOMRIGHT, 17. HTCAPTION lies outside that range, so callers test for it
// separately.
bool isSizingCode(int code) {
    return code >= HTLEFT && code <= HTBOTTOMRIGHT;
}

}  // namespace

CDialog* CSkinFrame::dialog() const {
    return qobject_cast<CDialog*>(window());
}

bool CSkinFrame::InstallOn(CDialog* window) {
    if (window == nullptr || !loaded) {
        return false;
    }
    Hook(nullptr);
    const bool hooked = Hook(window);
    // The style has to be read before ModifyStyle clears the box bits. Read afterwards, both box
    // flags would be false and the minimize and maximize buttons would be neither drawn nor hit.
    // The three flags are a snapshot taken here; this class does not read the style again.
    const unsigned style = window->GetStyle();
    sizable = (style & WS_THICKFRAME) != 0;
    hasMinimizeBox = (style & WS_MINIMIZEBOX) != 0;
    hasMaximizeBox = (style & WS_MAXIMIZEBOX) != 0;
    // The window system is to draw no caption buttons of its own.
    window->ModifyStyle(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
    return hooked;
}

bool CSkinFrame::HandleMessage(QEvent* event) {
    WindowMessage* message = WindowMessage::from(event);
    if (message == nullptr || !loaded) {
        const bool result = CallPrevious();
        // A press on a caption button released away from the frame (over the client area) reaches no
        // message of the frame; without this the button would go on looking pressed.
        if (loaded && pressedCode != 0 && event->type() == QEvent::MouseButtonRelease) {
            pressedCode = 0;
            PaintFrame();
        }
        return result;
    }
    // From here the event counts as handled whatever the message was. The answer travels in
    // message.result, and the window's former handling runs only where a case calls CallPrevious.
    handle(*message);
    return true;
}

void CSkinFrame::handle(WindowMessage& message) {
    // For the frame's mouse messages wParam is the hit-test code, one of those SkinHitTest gives
    // in answer to WM_NCHITTEST. Cases where wParam means something else read it from the message
    // at full width.
    const int code = static_cast<int>(message.wParam);
    switch (message.message) {
        case WM_NCCALCSIZE:
            if (message.wParam != 0) {
                // The first rectangle comes in as the window's and goes out as its client area.
                // With borders of 8 and a title bar of 30, a 400 by 300 window at (100, 100) gets
                // a client area of 384 by 262 at (108, 130).
                message.rects[0].adjust(leftBorderWidth, topBarHeight, -rightBorderWidth, -bottomBarHeight);
                message.rects[1] = message.rects[0];
            } else {
                CallPrevious();
            }
            message.result = 0;
            return;
        case WM_NCPAINT:
            PaintFrame();
            message.result = 0;
            return;
        case WM_NCACTIVATE:
            active = message.wParam != 0;
            PaintFrame();
            // When the frame is being deactivated, a zero result would refuse the change, so 1 is
            // returned. On activation the result is ignored.
            message.result = message.wParam == 0 ? 1 : 0;
            return;
        case WM_ACTIVATE:
            active = message.wParam == WA_ACTIVE || message.wParam == WA_CLICKACTIVE;
            PaintFrame();
            message.result = 0;
            return;
        case WM_SETTEXT:
            CallPrevious();
            caption = message.text;
            PaintFrame();
            message.result = 0;
            return;
        case WM_SHOWWINDOW:
            if (message.wParam != 0) {
                // SWP_NOMOVE and SWP_NOSIZE make the position and the 400 by 400 size irrelevant.
                // The call is there for SWP_FRAMECHANGED, which has the client area worked out
                // again through WM_NCCALCSIZE with the theme's borders.
                dialog()->SetWindowPos(0, 0, 400, 400, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
            }
            CallPrevious();
            message.result = 0;
            return;
        case WM_SIZE: {
            CallPrevious();
            CDialog* window = dialog();
            window->update();
            PaintFrame();
            if (usesTran != 0) {
                // The cut-out pixels depend on the width, because the middle slice of the Top
                // strip is repeated to fill it, so each new size needs a new mask.
                window->setMask(BuildWindowRegion(window->width()));
            } else {
                window->clearMask();
            }
            message.result = 0;
            return;
        }
        case WM_GETMINMAXINFO:
            // Whole image widths are added, each side image holding both its states. Top, Left and
            // Right images 200, 16 and 16 wide give a minimum of 232; a Left image 120 high gives
            // 140.
            message.minTrackSize =
                QSize(topImage.Width() + leftImage.Width() + rightImage.Width(), leftImage.Height() + 20);
            message.result = 0;
            return;
        case WM_NCHITTEST:
            message.result = SkinHitTest(message.cursor.x(), message.cursor.y());
            return;
        case WM_NCMOUSEMOVE:
            OnNcMouseMove(code);
            break;
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDown(code, message.cursor);
            break;
        case WM_NCLBUTTONUP:
            OnNcLButtonUp(code);
            break;
        case WM_NCLBUTTONDBLCLK:
            OnNcLButtonDblClk(code);
            break;
        case WM_NCRBUTTONDOWN:
            if (code == HTCAPTION) {
                ShowSystemMenu(message.cursor.x(), message.cursor.y());
            }
            break;
        case WM_NCRBUTTONUP:
        case WM_WINDOWPOSCHANGING:
        case WM_SIZING:
            break;
        case WM_COMMAND:
            if (!HandleMenuCommand(message.wParam, message.lParam)) {
                CallPrevious();
            }
            break;
        case WM_SYSCOMMAND:
            OnSysCommand(message.wParam);
            break;
        case WM_INITMENUPOPUP:
            CallPrevious();
            break;
        default:
            CallPrevious();
            return;
    }
    message.result = 0;
}

// Handlers call this after changing the caption, the active flag or the button codes. Outside a
// frame paint it only requests one, and DrawFrame then uses the values the fields have at that
// later time.
void CSkinFrame::PaintFrame() {
    CDialog* window = dialog();
    if (window == nullptr) {
        return;
    }
    QPainter* target = window->GetWindowDC();
    if (target == nullptr) {
        window->RedrawFrame();
        return;
    }
    if (caption.isEmpty()) {
        caption = window->windowTitle();
    }
    if (usesTran == 0) {
        window->clearMask();
    }
    DrawFrame(*target, window->width(), window->height(), window->windowIcon());
}

QRegion CSkinFrame::BuildWindowRegion(int width) const {
    const CDialog* window = dialog();
    // Without a window the height equals the title bar's, so the part below it is empty and only
    // title bar pixels remain in the region.
    return BuildWindowRegion(width, window != nullptr ? window->height() : topBarHeight);
}

int CSkinFrame::SkinHitTest(int x, int y) const {
    const CDialog* window = dialog();
    if (window == nullptr) {
        return HTCLIENT;
    }
    // The window's own rectangle on the screen: before the window system has told Qt where a window it
    // placed lies, mapping from the screen can be off.
    return SkinHitTest(QPoint(x, y) - window->geometry().topLeft(), window->width(), window->height());
}

std::optional<SkinRect> CSkinFrame::CaptionButtonRect(int action) const {
    const CDialog* window = dialog();
    // Width 0 leaves the rectangle relative to the right edge: a button from 30 to 10 pixels
    // before that edge comes out as -30 to -10, and as 370 to 390 in a window 400 wide.
    return CaptionButtonRect(action, window != nullptr ? window->width() : 0);
}

void CSkinFrame::OnNcMouseMove(int code) {
    if (isSizingCode(code) || (code == HTCAPTION && windowState != WINDOW_MAXIMIZED)) {
        CallPrevious();
    }
    // Repainted when the look changes: a new zone, and also the first move after a press or after a caption
    // button cleared the codes (over the restore button that the maximize button has just become, say).
    const bool lookChanges = code != lastHoverCode || code != hoverCode || pressedCode != 0;
    hoverCode = code;
    pressedCode = 0;
    if (lookChanges) {
        PaintFrame();
        lastHoverCode = code;
    }
}

void CSkinFrame::OnNcLButtonDown(int code, const QPoint& cursor) {
    pressedCode = hoverCode = code;
    PaintFrame();
    // While maximized, a press on the caption is kept from the window system, so the window cannot
    // be dragged off the work area.
    if (isSizingCode(code) || (code == HTCAPTION && windowState != WINDOW_MAXIMIZED)) {
        CallPrevious();  // the window system sizes or moves the window
    } else if (code == HTSYSMENU) {
        ShowSystemMenu(cursor.x(), cursor.y());
    }
}

void CSkinFrame::OnNcLButtonUp(int code) {
    switch (code) {
        case HTCLOSE:
            // Returns without touching the codes or painting, since after a close there may be no
            // window to paint.
            dialog()->close();
            return;
        case HTMINBUTTON:
            Minimize();
            break;
        case HTMAXBUTTON:
            if (windowState == WINDOW_MAXIMIZED) {
                RestoreFromMaximized();
            } else {
                MaximizeToWorkArea();
            }
            break;
        default:
            return;
    }
    // Zero matches none of the button codes, so all buttons are drawn normal. The window may have
    // moved away from under the cursor, which makes the old zone meaningless.
    pressedCode = hoverCode = 0;
    PaintFrame();
}

void CSkinFrame::OnNcLButtonDblClk(int code) {
    if (code != HTCAPTION || !sizable) {
        return;
    }
    if (windowState == WINDOW_MAXIMIZED) {
        RestoreFromMaximized();
    } else {
        MaximizeToWorkArea();
    }
    pressedCode = hoverCode = 0;
    PaintFrame();
}

void CSkinFrame::OnSysCommand(quintptr command) {
    if (command == SC_MAXIMIZE) {
        MaximizeToWorkArea();
    } else if (command == SC_RESTORE && windowState == WINDOW_MAXIMIZED) {
        RestoreFromMaximized();
    } else if (command == SC_RESTORE && windowState == WINDOW_MINIMIZED) {
        RestoreFromMinimized();
    } else {
        // Also taken by SC_RESTORE in the normal state, and by SC_MINIMIZE, which does not go
        // through Minimize here.
        CallPrevious();
    }
}

void CSkinFrame::Minimize() {
    // Remembered so that a window minimized while maximized comes back as maximized, with
    // normalRect still holding the rectangle to restore later.
    stateBeforeMinimize = windowState;
    windowState = WINDOW_MINIMIZED;
    dialog()->ShowWindow(SW_MINIMIZE);
}

void CSkinFrame::RestoreFromMinimized() {
    dialog()->ShowWindow(SW_RESTORE);
    windowState = stateBeforeMinimize;
    // The state has just changed, and with it possibly the choice between the maximize and restore
    // images, so anything painted during ShowWindow may be out of date.
    PaintFrame();
}

void CSkinFrame::MaximizeToWorkArea() {
    CDialog* window = dialog();
    // Once over the work area, maximizing again would lose the rectangle to restore.
    if (window == nullptr || windowState == WINDOW_MAXIMIZED) {
        return;
    }
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    // Both the rectangle and the state are stored before the move: afterwards geometry() would
    // give the work area, and a paint set off by the move would still show the maximize button.
    normalRect = window->geometry();
    windowState = WINDOW_MAXIMIZED;
    window->MoveWindow(screen->availableGeometry());
}

void CSkinFrame::RestoreFromMaximized() {
    CDialog* window = dialog();
    if (window == nullptr || windowState != WINDOW_MAXIMIZED) {
        return;
    }
    window->MoveWindow(normalRect);
    windowState = WINDOW_NORMAL;
}

void CSkinFrame::ShowSystemMenu(int x, int y) {
    const QPointer<CDialog> window = dialog();
    if (window == nullptr) {
        return;
    }
    QMenu menu(window);
    for (const SystemMenuItem& item : SystemMenuItems(sizable, hasMinimizeBox, hasMaximizeBox, windowState)) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.label));
        action->setData(item.command);
        action->setEnabled(item.enabled);
    }
    const QAction* chosen = menu.exec(QPoint(x, y));
    if (chosen != nullptr && window != nullptr) {
        // The choice is not carried out here. It returns through handle as a WM_COMMAND with
        // lParam 0, which HandleMenuCommand takes for a menu command. Dismissing the menu sends
        // nothing.
        SendMessage(window, WM_COMMAND, chosen->data().toUInt(), 0);
    }
}

bool CSkinFrame::HandleMenuCommand(quintptr wParam, qintptr lParam) {
    if (lParam != 0) {
        return false;  // a control's notification
    }
    const auto items = SystemMenuItems(sizable, hasMinimizeBox, hasMaximizeBox, windowState);
    // The range check comes before the narrowing cast. Otherwise a 64-bit value such as
    // 0x10000F030 would be cut to 0xF030, the value of SC_MAXIMIZE in Windows, and be accepted.
    if (wParam > 0xFFFFFFFFu || !IsSystemMenuCommand(items, static_cast<unsigned>(wParam))) {
        return false;
    }
    switch (wParam) {
        case SC_MAXIMIZE:
            MaximizeToWorkArea();
            break;
        case SC_MINIMIZE:
            Minimize();
            break;
        case SC_RESTORE:
            if (windowState == WINDOW_MAXIMIZED) {
                RestoreFromMaximized();
            } else if (windowState == WINDOW_MINIMIZED) {
                RestoreFromMinimized();
            } else {
                // In the normal state there is nothing of the frame's own to undo, so the command
                // goes on to OnSysCommand, which passes it to the previous handler.
                SendMessage(dialog(), WM_SYSCOMMAND, wParam, 0);
            }
            break;
        default:
            SendMessage(dialog(), WM_SYSCOMMAND, wParam, 0);
            break;
    }
    return true;
}

}  // namespace corvelle
