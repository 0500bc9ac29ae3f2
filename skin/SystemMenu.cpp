/*
 * Builds the system menu from a window's styles and state, and tells whether a command belongs to
 * a menu so built; neither function keeps any state.
 */
#include "skin/SystemMenu.h"

#include <algorithm>

#include "controls/WindowMessages.h"
#include "skin/SkinFrame.h"

namespace corvelle {

std::vector<SystemMenuItem> SystemMenuItems(bool sizable, bool minimizeBox, bool maximizeBox,
                                            int windowState) {
    if (!sizable && !minimizeBox && !maximizeBox) {
        return {{SC_MOVE, "&Move", windowState != WINDOW_MAXIMIZED}, {SC_CLOSE, "&Close", true}};
    }
    // A maximized window, for example, has Restore and Close enabled, and Minimize if it has that
    // box, while Move, Size and Maximize are greyed.
    return {{SC_RESTORE, "&Restore", windowState != WINDOW_NORMAL},
            {SC_MOVE, "&Move", windowState != WINDOW_MAXIMIZED},
            {SC_SIZE, "&Size", sizable && windowState == WINDOW_NORMAL},
            {SC_MINIMIZE, "Mi&nimize", minimizeBox && windowState != WINDOW_MINIMIZED},
            {SC_MAXIMIZE, "Ma&ximize", maximizeBox && windowState != WINDOW_MAXIMIZED},
            {0, "", false},
            {SC_CLOSE, "&Close", true}};
}

bool IsSystemMenuCommand(const std::vector<SystemMenuItem>& items, unsigned command) {
    // The separator carries command 0, so without the first test 0 would count as a command of the
    // whole menu.
    return command != 0 && std::any_of(items.begin(), items.end(), [command](const SystemMenuItem& item) {
               return item.command == command;
           });
}

}  // namespace corvelle
