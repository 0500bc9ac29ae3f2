#include "controls/NonClientArea.h"

#include <algorithm>
#include <optional>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "controls/ServerPosition.h"
#include "controls/WindowMessages.h"
#include "controls/WindowPlacement.h"

namespace corvelle {
namespace {

bool isSizingCode(int code) {
    return code >= HTLEFT && code <= HTBOTTOMRIGHT;
}

bool dragsLeft(int code) {
    return code == HTLEFT || code == HTTOPLEFT || code == HTBOTTOMLEFT;
}
bool dragsRight(int code) {
    return code == HTRIGHT || code == HTTOPRIGHT || code == HTBOTTOMRIGHT;
}
bool dragsTop(int code) {
    return code == HTTOP || code == HTTOPLEFT || code == HTTOPRIGHT;
}
bool dragsBottom(int code) {
    return code == HTBOTTOM || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT;
}

Qt::Edges edgesOf(int code) {
    Qt::Edges edges;
    edges.setFlag(Qt::LeftEdge, dragsLeft(code));
    edges.setFlag(Qt::RightEdge, dragsRight(code));
    edges.setFlag(Qt::TopEdge, dragsTop(code));
    edges.setFlag(Qt::BottomEdge, dragsBottom(code));
    return edges;
}

Qt::CursorShape cursorOf(int code) {
    switch (code) {
        case HTLEFT:
        case HTRIGHT:
            return Qt::SizeHorCursor;
        case HTTOP:
        case HTBOTTOM:
            return Qt::SizeVerCursor;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return Qt::SizeFDiagCursor;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

unsigned mouseMessageOf(const QMouseEvent& event) {
    const bool left = event.button() == Qt::LeftButton;
    const bool right = event.button() == Qt::RightButton;
    switch (event.type()) {
        case QEvent::MouseMove:
            return WM_NCMOUSEMOVE;
        case QEvent::MouseButtonPress:
            return left ? WM_NCLBUTTONDOWN : right ? WM_NCRBUTTONDOWN : 0;
        case QEvent::MouseButtonRelease:
            return left ? WM_NCLBUTTONUP : right ? WM_NCRBUTTONUP : 0;
        case QEvent::MouseButtonDblClick:
            return left ? WM_NCLBUTTONDBLCLK : right ? WM_NCRBUTTONDOWN : 0;
        default:
            return 0;
    }
}

// One dragged edge moved to the pointer, the window's extent held between the smallest and the largest
// size; the opposite edge stays.
void dragEdge(int& low, int& high, bool movesLow, bool movesHigh, int delta, int smallest, int largest) {
    if (movesLow) {
        low = std::clamp(low + delta, high - largest, high - smallest);
    } else if (movesHigh) {
        high = std::clamp(high + delta, low + smallest, low + largest);
    }
}

}  // namespace

// Keeps Qt's idea of where a top-level window lies (QWindow::position, from which lists and dialogs are
// placed) in line with the window system's. A window manager that reparents and places a frameless window
// while Qt sets it up can leave Qt believing it stands at the screen's corner until the user moves it.
// After each exposure and move the watch asks the server; when the two differ, it moves the window to
// where it is, which makes the window manager tell Qt the place again.
class NonClientArea::PositionWatch : public QObject {
public:
    PositionWatch() = default;

    // A place that the window manager may refuse a window it maps (openbox keeps a new window's top-left
    // corner on the screen, which puts the close button of a window wider than the screen off it) but
    // grants a window that moves itself once shown.
    void placeOnceShown(const QPoint& place) {
        m_wanted = place;
        m_placeAttempts = 0;
    }
    // The user moves the window: the place is theirs.
    void forgetPlace() { m_wanted.reset(); }

    void watch(QWindow* handle) {
        if (handle == m_handle) {
            return;
        }
        if (m_handle != nullptr) {
            m_handle->removeEventFilter(this);
        }
        m_handle = handle;
        if (handle != nullptr) {
            handle->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_handle && (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
            QMetaObject::invokeMethod(this, &PositionWatch::check, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void check() {
        // A move or a sizing that the user is making is the window manager's business until it ends.
        if (m_handle == nullptr || !m_handle->isExposed() ||
            QGuiApplication::mouseButtons() != Qt::NoButton) {
            return;
        }
        const std::optional<QPoint> server = ServerWindowPosition(*m_handle);
        if (!server) {
            return;
        }
        if (m_wanted && *server == *m_wanted) {
            m_wanted.reset();
        }
        if (m_wanted && m_placeAttempts < MAX_PLACE_ATTEMPTS) {
            // Asked again a little later: a request made while the window manager is still taking the
            // window on is refused as the mapping was.
            ++m_placeAttempts;
            m_handle->setPosition(*m_wanted);
            QTimer::singleShot(PLACE_RETRY_MS, this, &PositionWatch::check);
        } else if (*server != m_handle->position()) {
            m_handle->setPosition(*server);
        }
    }

    static constexpr int MAX_PLACE_ATTEMPTS = 10;
    static constexpr int PLACE_RETRY_MS = 50;

    QPointer<QWindow> m_handle;
    std::optional<QPoint> m_wanted;
    int m_placeAttempts = 0;
};

NonClientArea::NonClientArea(QWidget& window, QWidget& client)
    : m_window(window), m_client(client), m_positionWatch(std::make_unique<PositionWatch>()) {}

NonClientArea::~NonClientArea() = default;

bool NonClientArea::isTopLevel() const {
    return (m_style & WS_POPUP) != 0;
}

bool NonClientArea::sizable() const {
    return (m_style & WS_THICKFRAME) != 0;
}

void NonClientArea::setStyle(unsigned style) {
    m_style = style;
    if (!isTopLevel()) {
        return;
    }
    applyWindowFlags();
    if (sizable()) {
        m_window.setMinimumSize(0, 0);
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window.setFixedSize(m_window.size());
    }
}

void NonClientArea::applyWindowFlags() {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowSystemMenuHint, (m_style & WS_SYSMENU) != 0);
    flags.setFlag(Qt::WindowCloseButtonHint, (m_style & WS_SYSMENU) != 0);
    flags.setFlag(Qt::WindowMinimizeButtonHint, (m_style & WS_MINIMIZEBOX) != 0);
    flags.setFlag(Qt::WindowMaximizeButtonHint, (m_style & WS_MAXIMIZEBOX) != 0);
    flags.setFlag(Qt::FramelessWindowHint, m_ownFrame);
    if (flags == m_window.windowFlags()) {
        return;
    }
    // New flags take the window off the screen; it comes back as it was.
    const bool shown = m_window.isVisible();
    m_window.setWindowFlags(flags);
    if (shown) {
        m_window.show();
    }
}

QMargins NonClientArea::askFrameMargins(const QSize& windowSize, bool& answered) {
    WindowMessage calcSize(WM_NCCALCSIZE, 1);
    calcSize.rects[0] = QRect(QPoint(0, 0), windowSize);
    calcSize.rects[1] = calcSize.rects[0];
    m_calcSizeReachedDefault = false;
    SendMessage(&m_window, calcSize);
    answered = !m_calcSizeReachedDefault;
    const QRect& client = calcSize.rects[0];
    return QMargins(std::max(0, client.x()), std::max(0, client.y()),
                    std::max(0, windowSize.width() - client.x() - client.width()),
                    std::max(0, windowSize.height() - client.y() - client.height()));
}

void NonClientArea::frameChanged() {
    if (!isTopLevel()) {
        return;
    }
    const QSize clientSize = m_client.size();
    bool answered = false;
    const QMargins margins = askFrameMargins(m_window.size(), answered);
    m_ownFrame = answered;
    m_margins = answered ? margins : QMargins();
    applyWindowFlags();
    m_window.setMouseTracking(m_ownFrame);
    if (m_ownFrame) {
        // Children show their parent's cursor; the frame's sizing cursors stay on the frame.
        m_client.setCursor(Qt::ArrowCursor);
    }
    const QSize size = clientSize.grownBy(m_margins);
    if (sizable()) {
        m_window.resize(size);
    } else {
        m_window.setFixedSize(size);
    }
    placeClient();
    m_window.update();
}

void NonClientArea::placeClient() {
    const QSize size = m_window.size();
    bool answered = false;
    const QMargins margins = m_ownFrame ? askFrameMargins(size, answered) : QMargins();
    if (answered) {
        m_margins = margins;
    }
    m_client.setGeometry(clientRect());
}

void NonClientArea::placeBeforeShowing() {
    // A window drawing its own frame is placed by the program before the window manager first sees it:
    // left to place it, the window manager moves the window while Qt is still setting it up, and Qt can
    // end up believing the window stands at the screen's corner (lists and dialogs then open there).
    if (!m_ownFrame || m_window.testAttribute(Qt::WA_Moved)) {
        return;
    }
    const QWidget* owner = m_window.parentWidget() != nullptr ? m_window.parentWidget()->window() : nullptr;
    const QScreen* screen = owner != nullptr ? owner->screen() : m_window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect workArea = screen->availableGeometry();
    const QPoint place =
        PlaceWindow(m_window.size(), owner != nullptr ? owner->frameGeometry() : workArea, workArea);
    m_window.move(place);
    if (m_window.width() > workArea.width() || m_window.height() > workArea.height()) {
        m_positionWatch->placeOnceShown(place);
    }
}

QRect NonClientArea::clientRect() const {
    const QRect whole(QPoint(0, 0), m_window.size());
    const QRect client = whole.marginsRemoved(m_margins);
    return client.isValid() ? client : QRect(client.topLeft(), QSize(0, 0));
}

QRegion NonClientArea::frameRegion() const {
    return QRegion(QRect(QPoint(0, 0), m_window.size())).subtracted(clientRect());
}

void NonClientArea::moveWindow(const QRect& rectangle) {
    if (isTopLevel() && !sizable()) {
        m_window.setFixedSize(rectangle.size());
    }
    m_window.setGeometry(rectangle);
}

void NonClientArea::redrawFrame() {
    if (m_ownFrame) {
        m_window.update(frameRegion());
    }
}

bool NonClientArea::paint(QPaintEvent*) {
    if (!m_ownFrame) {
        return false;
    }
    QPainter painter(&m_window);
    painter.setClipRegion(frameRegion());
    m_windowDC = &painter;
    SendMessage(&m_window, WM_NCPAINT, 1);
    m_windowDC = nullptr;
    return true;
}

bool NonClientArea::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return mouseEvent(static_cast<QMouseEvent*>(event));
        case QEvent::Resize:
            placeClient();
            return false;
        case QEvent::Show:
            if (isTopLevel() && !event->spontaneous()) {
                m_positionWatch->watch(m_window.windowHandle());
                placeBeforeShowing();
                SendMessage(&m_window, WM_SHOWWINDOW, 1);
            }
            return false;
        default:
            return false;
    }
}

void NonClientArea::followEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize: {
            const QSize client = m_client.size();
            SendMessage(&m_window, WM_SIZE, SIZE_RESTORED,
                        static_cast<qintptr>(client.width()) | static_cast<qintptr>(client.height()) << 16);
            break;
        }
        case QEvent::Hide:
            if (isTopLevel() && !event->spontaneous()) {
                SendMessage(&m_window, WM_SHOWWINDOW, 0);
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            if (!isTopLevel()) {
                break;
            }
            const bool active = event->type() == QEvent::WindowActivate;
            SendMessage(&m_window, WM_NCACTIVATE, active ? 1 : 0);
            SendMessage(&m_window, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE);
            break;
        }
        case QEvent::WindowTitleChange: {
            WindowMessage setText(WM_SETTEXT);
            setText.text = m_window.windowTitle();
            SendMessage(&m_window, setText);
            break;
        }
        case QEvent::WindowStateChange: {
            // The window system minimized or restored the window (from the task bar, say).
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
            const bool minimized = m_window.isMinimized();
            if (isTopLevel() && event->spontaneous() && wasMinimized != minimized) {
                SendMessage(&m_window, WM_SYSCOMMAND, minimized ? SC_MINIMIZE : SC_RESTORE);
            }
            break;
        }
        default:
            break;
    }
}

bool NonClientArea::mouseEvent(QMouseEvent* event) {
    if (dragMouse(event)) {
        return true;
    }
    if (!m_ownFrame || clientRect().contains(event->position().toPoint())) {
        return false;  // the client's, passed on from a child that left it
    }
    const int code = hitTest(event->globalPosition().toPoint());
    updateCursor(code);
    if (code != HTCLIENT && code != HTNOWHERE) {
        sendMouseMessage(event, code);
    }
    event->accept();
    return true;
}

int NonClientArea::hitTest(const QPoint& cursor) {
    WindowMessage hit(WM_NCHITTEST);
    hit.cursor = cursor;
    return static_cast<int>(SendMessage(&m_window, hit));
}

void NonClientArea::updateCursor(int code) {
    const Qt::CursorShape shape = cursorOf(code);
    if (shape != cursorOf(m_cursorCode) || m_cursorCode < 0) {
        m_window.setCursor(shape);
    }
    m_cursorCode = code;
}

void NonClientArea::sendMouseMessage(QMouseEvent* event, int code) {
    const unsigned message = mouseMessageOf(*event);
    if (message == 0) {
        return;
    }
    WindowMessage mouse(message, static_cast<quintptr>(code));
    mouse.cursor = event->globalPosition().toPoint();
    SendMessage(&m_window, mouse);
}

void NonClientArea::defaultMessage(WindowMessage& message) {
    switch (message.message) {
        case WM_NCCALCSIZE:
            m_calcSizeReachedDefault = true;
            break;
        case WM_NCHITTEST:
            message.result =
                clientRect().contains(message.cursor - m_window.geometry().topLeft()) ? HTCLIENT : HTNOWHERE;
            break;
        case WM_NCACTIVATE:
            message.result = 1;
            break;
        case WM_NCLBUTTONDOWN: {
            const int code = static_cast<int>(message.wParam);
            if (code == HTCAPTION || isSizingCode(code)) {
                startMoveOrSize(code, message.cursor, false);
            }
            break;
        }
        case WM_SYSCOMMAND:
            systemCommand(message);
            break;
        default:
            break;
    }
}

void NonClientArea::systemCommand(WindowMessage& message) {
    // The low four bits are the window system's own.
    switch (message.wParam & 0xFFF0u) {
        case SC_CLOSE:
            m_window.close();
            break;
        case SC_MINIMIZE:
            m_window.showMinimized();
            break;
        case SC_MAXIMIZE:
            m_window.showMaximized();
            break;
        case SC_RESTORE:
            m_window.showNormal();
            break;
        case SC_MOVE:
            startMoveOrSize(HTCAPTION, QCursor::pos(), true);
            break;
        case SC_SIZE:
            if (sizable()) {
                startMoveOrSize(HTBOTTOMRIGHT, QCursor::pos(), true);
            }
            break;
        default:
            break;
    }
}

void NonClientArea::startMoveOrSize(int code, const QPoint& cursor, bool followsUntilClick) {
    m_positionWatch->forgetPlace();
    QSize minimum(0, 0);
    QSize maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (isSizingCode(code)) {
        WindowMessage minMax(WM_GETMINMAXINFO);
        minMax.minTrackSize = minimum;
        minMax.maxTrackSize = maximum;
        SendMessage(&m_window, minMax);
        minimum = minMax.minTrackSize.expandedTo(QSize(0, 0));
        maximum = minMax.maxTrackSize.expandedTo(minimum).boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The window system keeps the user's sizing within these.
        m_window.setMinimumSize(minimum);
        m_window.setMaximumSize(maximum);
    }
    if (!followsUntilClick) {
        QWindow* handle = m_window.windowHandle();
        // A window holding a web view can be left with a wrong idea of where it lies on the screen (Qt 6.4
        // under a window manager that reparents it); the window system's move would start from there.
        if (handle != nullptr && handle->position() != m_window.geometry().topLeft()) {
            handle->setPosition(m_window.geometry().topLeft());
        }
        const bool started =
            handle != nullptr &&
            (code == HTCAPTION ? handle->startSystemMove() : handle->startSystemResize(edgesOf(code)));
        if (started) {
            return;
        }
    }
    m_drag = Drag{true, followsUntilClick, code, cursor, m_window.geometry(), minimum, maximum};
    if (followsUntilClick) {
        m_window.grabMouse();
    }
}

QRect NonClientArea::draggedGeometry(const QPoint& cursor) const {
    const QPoint delta = cursor - m_drag.start;
    if (m_drag.code == HTCAPTION) {
        return m_drag.startGeometry.translated(delta);
    }
    const QRect& from = m_drag.startGeometry;
    int left = from.x();
    int top = from.y();
    int right = from.x() + from.width();
    int bottom = from.y() + from.height();
    dragEdge(left, right, dragsLeft(m_drag.code), dragsRight(m_drag.code), delta.x(), m_drag.minimum.width(),
             m_drag.maximum.width());
    dragEdge(top, bottom, dragsTop(m_drag.code), dragsBottom(m_drag.code), delta.y(), m_drag.minimum.height(),
             m_drag.maximum.height());
    return QRect(left, top, right - left, bottom - top);
}

bool NonClientArea::dragMouse(QMouseEvent* event) {
    if (!m_drag.active) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove:
            m_window.setGeometry(draggedGeometry(event->globalPosition().toPoint()));
            break;
        case QEvent::MouseButtonRelease:
            m_drag.active = false;
            if (m_drag.followsUntilClick) {
                m_window.releaseMouse();
            }
            break;
        default:
            break;
    }
    event->accept();
    return true;
}

}  // namespace corvelle
