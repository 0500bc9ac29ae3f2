/*
 * Routes the application's messages to a message box by installing a handler that calls the
 * dialogs seam.
 */
#include "platform/dialogs/AppMessageBox.h"

#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/dialogs/Dialogs.h"

namespace corvelle {

AppMessageHandler showApplicationMessagesIn(QWidget* owner) {
    // The handler can outlive the window: the QPointer reads as null once the widget is destroyed.
    return setAppMessageHandler([owner = QPointer<QWidget>(owner)](std::u16string_view text) {
        dialogs().message(owner, QString::fromStdU16String(std::u16string(text)),
                          QString::fromLatin1(APPLICATION_NAME), Dialogs::Icon::Exclamation);
    });
}

}  // namespace corvelle
