#pragma once

#include <QString>

class QWidget;

namespace corvelle {

// The caption of the application's message box: the program's name.
inline constexpr char APPLICATION_NAME[] = "Corvelle";

// The application's message box: the text with an OK button and the exclamation icon, captioned with
// APPLICATION_NAME and owned by the main window of context (no owner without a context), through the
// dialogs seam.
void showApplicationMessage(QWidget* context, const QString& text);

}  // namespace corvelle
