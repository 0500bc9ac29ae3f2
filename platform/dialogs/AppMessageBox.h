#pragma once

#include "platform/AppMessage.h"

class QWidget;

namespace corvelle {

// The caption of the application's message box: the program's name.
inline constexpr char APPLICATION_NAME[] = "Corvelle";

// Shows the application's messages (showAppMessage) from now on as the application's message box: the
// text with an OK button and the exclamation icon, captioned with APPLICATION_NAME and owned by owner (the
// main window; no owner once it is gone), through the dialogs seam. Returns the handler it replaces.
AppMessageHandler showApplicationMessagesIn(QWidget* owner);

}  // namespace corvelle
