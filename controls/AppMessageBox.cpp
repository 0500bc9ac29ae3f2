/*
 * Finds the top-level window around the given widget, or none for a null one, and shows the
 * message with that owner.
 */
#include "controls/AppMessageBox.h"

#include <QWidget>

#include "controls/Dialogs.h"

namespace corvelle {

void showApplicationMessage(QWidget* context, const QString& text) {
    QWidget* const owner = context != nullptr ? context->window() : nullptr;
    dialogs().message(owner, text, QString::fromLatin1(APPLICATION_NAME), Dialogs::Icon::Exclamation);
}

}  // namespace corvelle
