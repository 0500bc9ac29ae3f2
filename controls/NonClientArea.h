#pragma once

#include <memory>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

class QEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;
class QWidget;

namespace corvelle {

class WindowMessage;

// A window's frame and its client area, as the window system would keep them. The window asks its hooks
// for the frame's size (WM_NCCALCSIZE): when none answers, the window system draws the frame outside the
// window and the client area is the whole window; when one does, the window goes frameless and the
// answer's margins around the client area are the frame, which the window paints (WM_NCPAINT) and
// whose mouse input it hit-tests (WM_NCHITTEST) and hands on as the non-client mouse messages. Moving
// and sizing from the frame go to the window system (startSystemMove, startSystemResize), or, where it
// offers neither, follow the pointer here.
class NonClientArea {
public:
    NonClientArea(QWidget& window, QWidget& client);
    ~NonClientArea();

    unsigned style() const { return m_style; }
    // Takes the window's styles; for a top-level window they decide its window-system hints (caption
    // buttons, whether the user may size it).
    void setStyle(unsigned style);

    // Asks for the frame's size again and lays the window out around its client area, whose size stays.
    void frameChanged();
    bool ownFrame() const { return m_ownFrame; }
    QRect clientRect() const;  // in the window's coordinates
    QRegion frameRegion() const;

    // Sets the window's rectangle as code may, whether or not the user may size the window.
    void moveWindow(const QRect& rectangle);

    // The painter on the window while it paints its frame; null at any other time.
    QPainter* windowDC() const { return m_windowDC; }
    void redrawFrame();

    // The window's events that concern its frame: event before the window's own handling (true when the
    // event was taken), followEvent after it; paint paints the frame (true when the window has its own).
    bool event(QEvent* event);
    void followEvent(QEvent* event);
    bool paint(QPaintEvent* event);

    // What the window system does with a message that no hook kept.
    void defaultMessage(WindowMessage& message);

private:
    struct Drag {
        bool active = false;
        bool followsUntilClick = false;  // started from the system menu: no button is held
        int code = 0;                    // the hit-test code that started it: caption or a border
        QPoint start;
        QRect startGeometry;
        QSize minimum;
        QSize maximum;
    };

    bool isTopLevel() const;
    bool sizable() const;
    void applyWindowFlags();
    void placeClient();
    void placeBeforeShowing();
    QMargins askFrameMargins(const QSize& windowSize, bool& answered);
    bool mouseEvent(QMouseEvent* event);
    int hitTest(const QPoint& cursor);
    void updateCursor(int code);
    void sendMouseMessage(QMouseEvent* event, int code);
    void startMoveOrSize(int code, const QPoint& cursor, bool followsUntilClick);
    bool dragMouse(QMouseEvent* event);
    QRect draggedGeometry(const QPoint& cursor) const;
    void systemCommand(WindowMessage& message);

    class PositionWatch;

    QWidget& m_window;
    QWidget& m_client;
    std::unique_ptr<PositionWatch> m_positionWatch;
    unsigned m_style = 0;
    bool m_ownFrame = false;
    QMargins m_margins;
    bool m_calcSizeReachedDefault = false;
    QPainter* m_windowDC = nullptr;
    int m_cursorCode = -1;
    Drag m_drag;
};

}  // namespace corvelle
