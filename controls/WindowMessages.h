#pragma once

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace corvelle {

// The window messages of the windowing layer. A dialog sends them to itself for what its window goes
// through (its frame's size and paint, activation, its title, showing, sizing, the mouse over its frame,
// commands); hooks on the dialog see each first, and what they pass on reaches the dialog's own
// handling, which does what the window system would.
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_GETMINMAXINFO = 0x0024;
inline constexpr unsigned WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr unsigned WM_NCCALCSIZE = 0x0083;
inline constexpr unsigned WM_NCHITTEST = 0x0084;
inline constexpr unsigned WM_NCPAINT = 0x0085;
inline constexpr unsigned WM_NCACTIVATE = 0x0086;
inline constexpr unsigned WM_NCMOUSEMOVE = 0x00A0;
inline constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr unsigned WM_NCLBUTTONUP = 0x00A2;
inline constexpr unsigned WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr unsigned WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr unsigned WM_NCRBUTTONUP = 0x00A5;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_INITMENUPOPUP = 0x0117;
inline constexpr unsigned WM_SIZING = 0x0214;

// Hit-test codes: where a point of the window lies.
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTCLOSE = 20;

// System commands (the items of the system menu).
inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// WM_ACTIVATE's wParam.
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
inline constexpr unsigned WA_CLICKACTIVE = 2;

// WM_SIZE's wParam.
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;

// Window styles. A dialog's template gives them; the window system's frame follows them.
inline constexpr unsigned WS_POPUP = 0x80000000u;
inline constexpr unsigned WS_CHILD = 0x40000000u;
inline constexpr unsigned WS_CAPTION = 0x00C00000u;
inline constexpr unsigned WS_SYSMENU = 0x00080000u;
inline constexpr unsigned WS_THICKFRAME = 0x00040000u;
inline constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;
inline constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr unsigned DS_MODALFRAME = 0x00000080u;

// SetWindowPos's flags.
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOZORDER = 0x0004;
inline constexpr unsigned SWP_FRAMECHANGED = 0x0020;

// ShowWindow's commands.
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// One message. The fields a message does not use stay as they are.
class WindowMessage : public QEvent {
public:
    explicit WindowMessage(unsigned message, quintptr wParam = 0, qintptr lParam = 0);

    static QEvent::Type eventType();
    // The message the event is, or null when it is another event.
    static WindowMessage* from(QEvent* event);

    const unsigned message;
    quintptr wParam;
    qintptr lParam;
    qintptr result = 0;

    QPoint cursor;       // mouse and hit-test messages: the pointer, in screen coordinates
    QRect rects[2];      // WM_NCCALCSIZE: the window's rectangle in, its client area out (window coordinates)
    QSize minTrackSize;  // WM_GETMINMAXINFO: the smallest and largest size the user may size the window to
    QSize maxTrackSize;
    QString text;  // WM_SETTEXT: the new text
};

// Sends the message to the window (its hooks first) and returns its result.
qintptr SendMessage(QWidget* window, WindowMessage& message);
qintptr SendMessage(QWidget* window, unsigned message, quintptr wParam = 0, qintptr lParam = 0);

}  // namespace corvelle
