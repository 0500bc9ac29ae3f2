/*
 * Asks the X server itself, over the connection Qt already holds, where a window's origin lies
 * relative to the root window, and scales the answer to Qt's device-independent pixels.
 */
#include "controls/ServerPosition.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

namespace corvelle {

std::optional<QPoint> ServerWindowPosition(const QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The handle is checked because winId() would otherwise create a native window as a side
    // effect.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr ||
        window.handle() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window.winId()), root, 0, 0);
    // This call waits for the server's answer; xcb allocates the reply with malloc, so free
    // releases it.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection, cookie, nullptr), &std::free);
    if (reply == nullptr) {
        return std::nullopt;
    }
    // The server counts in device pixels.
    return QPoint(reply->dst_x, reply->dst_y) / window.devicePixelRatio();
}

}  // namespace corvelle
