#pragma once

#include <span>

namespace corvelle {

// What a control of a dialog template is; the windowing layer makes a widget of the matching kind.
enum class ControlKind {
    Static,            // a text label (also the placeholders and the banner before it is replaced)
    BlackFrame,        // a rectangle drawn in black; the host keeps its frame hidden and uses its place
    ComboBoxDropDown,  // an editable combo box with a drop-down list
    PushButton,
    DefaultPushButton,  // the button that Enter would press in a dialog that lets Enter through
    TreeView,
    ListViewReport,  // a list in report view: columns with headings
    CheckBox,        // a check box that ticks itself when clicked
};

// Window and control styles a template gives a control, as bits.
enum ControlStyle : unsigned {
    STYLE_VISIBLE = 1u << 0,
    STYLE_BORDER = 1u << 1,
    STYLE_TABSTOP = 1u << 2,
    STYLE_GROUP = 1u << 3,
    STYLE_VSCROLL = 1u << 4,
    STYLE_SORT = 1u << 5,                // combo box: strings added without a position are kept sorted
    STYLE_NO_LINES = 1u << 6,            // tree view: no lines between items
    STYLE_NO_BUTTONS = 1u << 7,          // tree view: no expand buttons
    STYLE_MULTIPLE_SELECTION = 1u << 8,  // list view: several rows may be selected
    STYLE_NO_SORT = 1u << 9,             // list view: rows stay where they are inserted
};

// One control; positions and sizes are in dialog units.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8
    int x;
    int y;
    int cx;
    int cy;
    unsigned styles;
    const char* notes;  // what the control is for, for readers of the table
};

enum class DialogKind {
    Popup,  // a top-level window with a caption
    Child,  // a page: no caption, no frame, placed inside another dialog
};

struct DialogTemplate {
    unsigned id;
    DialogKind kind;
    int cx;  // dialog units
    int cy;
    const char* caption;  // UTF-8
    const char* fontName;
    int pointSize;
    std::span<const ControlTemplate> controls;
};

// The template with that number, or nullptr when the program has none.
const DialogTemplate* findDialogTemplate(unsigned id);

}  // namespace corvelle
