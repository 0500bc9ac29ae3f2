#pragma once

#include <QPoint>

#include "skin/Colour.h"
#include "skin/WindowHook.h"

class QKeyEvent;
class QPushButton;

namespace corvelle {

struct ButtonSkin;

// Grey, the text of a disabled skinned button.
inline constexpr ColourRef DISABLED_TEXT = makeColourRef(100, 100, 100);

// A push button drawn from the theme's face: a hook on the button that paints the face frame of its state
// and makes the face's magenta pixels the button's shape, runs the press itself (mouse and space bar)
// and clicks the button when a press ends over it. Focus changes do not repaint it; a double click is
// one click. Where the skin has no face, the button paints as it would but keeps the press handling.
class CSkinButton : public CWindowHook {
public:
    explicit CSkinButton(ButtonSkin* buttonSkin);

    bool Hook(QWidget* window) override;
    bool HandleMessage(QEvent* event) override;

    void OnPaint();
    void OnMouseMove(const QPoint& point);
    void OnLButtonDown();
    void OnLButtonUp();
    // The space bar presses and releases; the keys that move around a dialog go on to it; every other key
    // is swallowed. True when the key was taken here.
    bool OnKeyDown(QKeyEvent* event);
    bool OnKeyUp(QKeyEvent* event);
    void OnEnable(bool enable);

    ButtonSkin* skin;
    bool hot = false;   // the pointer is over the shape, or a press is under way over it
    bool held = false;  // a press (left button or space bar) is under way
    bool focused = false;
    bool enabled = true;
    ColourRef textColour;

private:
    QPushButton* button() const;
    bool faceLoaded() const;
    bool isInside(const QPoint& point) const;
    void repaintNow();
};

// The skinned button hooked on the widget, or null.
CSkinButton* FindSkinButton(const QWidget* widget);

}  // namespace corvelle
