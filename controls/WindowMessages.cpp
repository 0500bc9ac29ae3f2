/*
 * Carries window messages as Qt events of a single type, registered on first use, and delivers
 * them synchronously so that the sender can read the result.
 */
#include "controls/WindowMessages.h"

#include <QCoreApplication>
#include <QWidget>

namespace corvelle {

WindowMessage::WindowMessage(unsigned messageId, quintptr first, qintptr second)
    : QEvent(eventType()), message(messageId), wParam(first), lParam(second) {}

QEvent::Type WindowMessage::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessage* WindowMessage::from(QEvent* event) {
    return event != nullptr && event->type() == eventType() ? static_cast<WindowMessage*>(event) : nullptr;
}

qintptr SendMessage(QWidget* window, WindowMessage& message) {
    if (window != nullptr) {
        QCoreApplication::sendEvent(window, &message);
    }
    // sendEvent returns after the handlers have run, so their result is in place; with a null
    // window it stays as the caller left it.
    return message.result;
}

qintptr SendMessage(QWidget* window, unsigned message, quintptr wParam, qintptr lParam) {
    WindowMessage sent(message, wParam, lParam);
    return SendMessage(window, sent);
}

}  // namespace corvelle
