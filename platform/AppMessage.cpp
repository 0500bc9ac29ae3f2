/*
 * Hands a message to the one handler the whole process shares, or writes it as a UTF-8 line when
 * that handler is empty.
 */
#include "platform/AppMessage.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/Text.h"

namespace corvelle {
namespace {

AppMessageHandler& installedHandler() {
    // Built at the first call, so static initialisers in other files can already install a
    // handler.
    static AppMessageHandler handler;
    return handler;
}

}  // namespace

void showAppMessage(std::u16string_view text) {
    if (const AppMessageHandler& handler = installedHandler()) {
        handler(text);
        return;
    }
    const std::string line = wideToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

AppMessageHandler setAppMessageHandler(AppMessageHandler handler) {
    return std::exchange(installedHandler(), std::move(handler));
}

}  // namespace corvelle
