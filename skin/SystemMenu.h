#pragma once

#include <vector>

namespace corvelle {

// One item of a window's system menu: its command (SC_...) and its label; a command of 0 is a separator.
struct SystemMenuItem {
    unsigned command;
    const char* label;
    bool enabled;
};

// The system menu of a window with these styles in the frame's windowState: a dialog that can neither
// be sized nor minimized nor maximized offers Move and Close; any other window the whole menu, with what
// its styles or its state rule out greyed.
std::vector<SystemMenuItem> SystemMenuItems(bool sizable, bool minimizeBox, bool maximizeBox,
                                            int windowState);

// Whether the command is an item of that menu, greyed or not.
bool IsSystemMenuCommand(const std::vector<SystemMenuItem>& items, unsigned command);

}  // namespace corvelle
