#pragma once

#include <functional>
#include <string_view>

namespace corvelle {

// The application's message box: a message with an OK button, captioned with the program's name. Code
// without widgets raises its messages here; the desktop program installs a handler that shows the box,
// tests install one that records the text. Without a handler the text goes to standard error.
using AppMessageHandler = std::function<void(std::u16string_view text)>;

void showAppMessage(std::u16string_view text);

// Installs a handler and returns the one it replaces; an empty handler restores the default.
AppMessageHandler setAppMessageHandler(AppMessageHandler handler);

}  // namespace corvelle
