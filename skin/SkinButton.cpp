#include "skin/SkinButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "skin/BitmapRegion.h"
#include "skin/ButtonFace.h"
#include "skin/ButtonSkin.h"
#include "skin/SkinDraw.h"

namespace corvelle {
namespace {

// Keys the dialog moves around with or answers (Enter, Escape); they go on to the button and its dialog
// as they would without the skin.
bool isDialogKey(const QKeyEvent& event) {
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return true;
    }
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return false;
    }
}

bool isSpace(const QKeyEvent& event) {
    return event.key() == Qt::Key_Space;
}

}  // namespace

CSkinButton::CSkinButton(ButtonSkin* buttonSkin) : skin(buttonSkin), textColour(GetSysColor(COLOR_BTNTEXT)) {}

bool CSkinButton::Hook(QWidget* window) {
    const bool result = CWindowHook::Hook(window);
    if (window != nullptr) {
        window->setMouseTracking(true);  // moves over the button while no button is held
    }
    return result;
}

QPushButton* CSkinButton::button() const {
    return qobject_cast<QPushButton*>(window());
}

bool CSkinButton::faceLoaded() const {
    return skin != nullptr && skin->loaded && !skin->image.IsEmpty();
}

bool CSkinButton::HandleMessage(QEvent* event) {
    if (button() == nullptr) {
        return CallPrevious();
    }
    switch (event->type()) {
        case QEvent::Paint:
            OnPaint();
            return true;
        case QEvent::MouseMove:
            OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            event->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                return CallPrevious();
            }
            if (event->type() == QEvent::MouseButtonPress) {
                OnLButtonDown();
            } else if (event->type() == QEvent::MouseButtonRelease) {
                OnLButtonUp();
            }
            event->accept();
            return true;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            return true;
        case QEvent::KeyPress:
            return OnKeyDown(static_cast<QKeyEvent*>(event)) || CallPrevious();
        case QEvent::KeyRelease:
            return OnKeyUp(static_cast<QKeyEvent*>(event)) || CallPrevious();
        case QEvent::EnabledChange:
            OnEnable(button()->isEnabled());
            return true;
        case QEvent::Leave:
            // The pointer left the shape: the move out of it that a captured mouse would have shown.
            OnMouseMove(QPoint(-1, -1));
            return faceLoaded() || CallPrevious();
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            // They only change the look of a button that paints as the platform does.
            return faceLoaded() || CallPrevious();
        default:
            return CallPrevious();
    }
}

void CSkinButton::OnPaint() {
    QPushButton* pushButton = button();
    if (!faceLoaded()) {
        CallPrevious();
        return;
    }
    focused = QApplication::focusWidget() == pushButton;
    enabled = pushButton->isEnabled();
    CSkinBitmap face;
    face.Attach(RenderFace(*skin, pushButton->size(), FaceFrame(enabled, hot, held, focused)));
    const BitmapRegion shape = CreateRegionFromBitmap(face, MAGENTA);
    if (shape.region.isEmpty()) {
        // A face of nothing but the key would leave no button at all: it paints as it would unskinned.
        pushButton->clearMask();
        CallPrevious();
        return;
    }
    pushButton->setMask(shape.region);  // no change, no new paint
    QPainter painter(pushButton);
    painter.setClipRegion(pushButton->mask());
    BlitWhole(painter, SkinRect{0, 0, pushButton->width(), pushButton->height()}, face);
    painter.setClipping(false);

    const QWidget* parent = pushButton->parentWidget();
    painter.setFont(parent != nullptr ? parent->font() : pushButton->font());
    painter.setPen(toQColor(enabled ? textColour : DISABLED_TEXT));
    painter.drawText(pushButton->rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     pushButton->text());
}

bool CSkinButton::isInside(const QPoint& point) const {
    const QPushButton* pushButton = button();
    const QRegion shape = pushButton->mask();
    // A button without a shape is its whole rectangle, as the window system takes it.
    return shape.isEmpty() ? pushButton->rect().contains(point) : shape.contains(point);
}

void CSkinButton::OnMouseMove(const QPoint& point) {
    const bool inside = isInside(point);
    if (inside && !hot) {
        hot = true;
        repaintNow();
    } else if (!inside && hot) {
        hot = false;
        repaintNow();
    }
}

void CSkinButton::OnLButtonDown() {
    held = hot = true;
    repaintNow();
    button()->setFocus(Qt::MouseFocusReason);
}

void CSkinButton::OnLButtonUp() {
    // Only a press that ends over the button clicks it: a release without a press (the second one of a
    // double click) does not.
    const bool pressed = held;
    held = false;
    if (hot && pressed) {
        hot = false;
        repaintNow();
        button()->click();
    } else {
        repaintNow();
    }
}

bool CSkinButton::OnKeyDown(QKeyEvent* event) {
    if (isDialogKey(*event)) {
        return false;
    }
    // The window system repeats a held key; the press is under way already.
    if (isSpace(*event) && !event->isAutoRepeat()) {
        OnLButtonDown();
    }
    event->accept();
    return true;
}

bool CSkinButton::OnKeyUp(QKeyEvent* event) {
    if (isDialogKey(*event)) {
        return false;
    }
    if (isSpace(*event) && !event->isAutoRepeat()) {
        OnLButtonUp();
    }
    event->accept();
    return true;
}

void CSkinButton::OnEnable(bool) {
    repaintNow();
}

void CSkinButton::repaintNow() {
    if (QPushButton* pushButton = button()) {
        pushButton->repaint();
    }
}

CSkinButton* FindSkinButton(const QWidget* widget) {
    for (CWindowHook* hook = HookMap().Lookup(widget); hook != nullptr; hook = hook->nextHook()) {
        if (auto* skinned = dynamic_cast<CSkinButton*>(hook)) {
            return skinned;
        }
    }
    return nullptr;
}

}  // namespace corvelle
