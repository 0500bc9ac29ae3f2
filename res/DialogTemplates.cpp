/*
 * Holds the layouts of the program's dialogs as constant tables and finds them by number. Each
 * dialog has its own array of controls, and DIALOG_TEMPLATES joins that array to the dialog's
 * size, caption and font. A template only views its controls through a span, so the arrays must
 * live as long as the table. All of them have static storage, which also keeps the pointers from
 * findDialogTemplate valid for the whole run.
 */
#include "res/DialogTemplates.h"

#include <array>

#include "res/ResourceIds.h"

namespace corvelle {
namespace {

constexpr unsigned CHILD_VISIBLE = STYLE_VISIBLE;
// TAB_STOP already includes STYLE_VISIBLE, and the two masks below build on it, so a control using
// one of them needs no separate visible bit.
constexpr unsigned TAB_STOP = STYLE_VISIBLE | STYLE_TABSTOP;
constexpr unsigned REPORT_LIST = TAB_STOP | STYLE_BORDER | STYLE_MULTIPLE_SELECTION | STYLE_NO_SORT;
constexpr unsigned ADDRESS_COMBO = TAB_STOP | STYLE_SORT | STYLE_VSCROLL;

// The main window: the page tree, the caption banner and the frame that marks the page area.
constexpr std::array PAGE_HOST_CONTROLS{
    ControlTemplate{IDC_CAPTION_BANNER, ControlKind::Static, "Static", 107, 14, 327, 16,
                    CHILD_VISIBLE | STYLE_GROUP, "caption banner, drawn by itself"},
    ControlTemplate{IDC_PAGE_TREE, ControlKind::TreeView, "", 15, 14, 84, 248,
                    TAB_STOP | STYLE_BORDER | STYLE_NO_LINES | STYLE_NO_BUTTONS, "page labels"},
    ControlTemplate{IDC_PAGE_FRAME, ControlKind::BlackFrame, "", 106, 32, 339, 236, 0,
                    "hidden; only its rectangle is used, as the page area"},
};

// The address box reaches down to 22 + 74 = 96, across the list that starts at 44, because its
// height counts the part that drops down. The list ends at 7 + 273 = 280, six units left of the
// buttons at 286; keep that gap when resizing either.
constexpr std::array WEB_FLASH_CONTROLS{
    ControlTemplate{IDC_STATIC, ControlKind::Static, "Please input homepage address:", 7, 7, 289, 8,
                    CHILD_VISIBLE, ""},
    ControlTemplate{IDC_STATIC, ControlKind::Static, "Address:", 12, 25, 42, 8, CHILD_VISIBLE, ""},
    ControlTemplate{IDC_ADDRESS, ControlKind::ComboBoxDropDown, "", 63, 22, 217, 74, ADDRESS_COMBO,
                    "address box; the height includes the drop-down list"},
    ControlTemplate{IDC_GO, ControlKind::DefaultPushButton, "Go", 286, 20, 43, 18, TAB_STOP, "starts a scan"},
    ControlTemplate{IDC_WEB_LIST, ControlKind::ListViewReport, "", 7, 44, 273, 79, REPORT_LIST,
                    "movies found"},
    ControlTemplate{IDC_WEB_SAVE, ControlKind::PushButton, "Save", 286, 58, 43, 18, TAB_STOP, ""},
    ControlTemplate{IDC_WEB_SAVE_ALL, ControlKind::PushButton, "Save All", 286, 99, 43, 18, TAB_STOP, ""},
    ControlTemplate{IDC_WEB_WITH_FILES, ControlKind::CheckBox, "With the files they load", 7, 128, 200, 10,
                    TAB_STOP, "Save and Save All write complete sets"},
    ControlTemplate{IDC_PREVIEW, ControlKind::Static, "Static", 7, 142, 278, 99, CHILD_VISIBLE,
                    "replaced by the preview at initialisation"},
};

// IDC_PREVIEW is also in the web page's table, so an id identifies a control only together with
// its dialog.
constexpr std::array LOCAL_FLASH_CONTROLS{
    ControlTemplate{IDC_LOCAL_LIST, ControlKind::ListViewReport, "", 7, 7, 263, 89, REPORT_LIST,
                    "cached movies"},
    ControlTemplate{IDC_LOCAL_SAVE, ControlKind::DefaultPushButton, "Save", 280, 22, 49, 17, TAB_STOP, ""},
    ControlTemplate{IDC_LOCAL_SAVE_ALL, ControlKind::PushButton, "Save All", 280, 68, 49, 17, TAB_STOP, ""},
    ControlTemplate{IDC_PREVIEW, ControlKind::Static, "Static", 7, 101, 265, 133, CHILD_VISIBLE,
                    "replaced by the preview at initialisation"},
};

// The array takes its length from its entries, so a new dialog needs just its controls array and
// an entry here.
constexpr std::array DIALOG_TEMPLATES{
    DialogTemplate{IDD_PAGE_HOST, DialogKind::Popup, 452, 278, "Corvelle", "MS Shell Dlg", 8,
                   PAGE_HOST_CONTROLS},
    DialogTemplate{IDD_WEB_FLASH, DialogKind::Child, 345, 248, "", "MS Shell Dlg", 8, WEB_FLASH_CONTROLS},
    DialogTemplate{IDD_LOCAL_FLASH, DialogKind::Child, 349, 250, "", "MS Shell Dlg", 8, LOCAL_FLASH_CONTROLS},
};

}  // namespace

const DialogTemplate* findDialogTemplate(unsigned id) {
    // The first match wins, so an id must not be given to two entries.
    for (const DialogTemplate& dialog : DIALOG_TEMPLATES) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

}  // namespace corvelle
