/*
 * Keeps Enter and Escape from the base dialog and ends the page with the matching result code.
 */
#include "app/PageDlg.h"

#include <QKeyEvent>

namespace corvelle {

// The host reads templateId back when it creates the page's window.
CPageDlg::CPageDlg(unsigned id, QWidget* parent) : CDialog(id, parent), templateId(id) {}

bool CPageDlg::PreTranslateMessage(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return CDialog::PreTranslateMessage(event);
    }
}

void CPageDlg::OnOK() {
    EndDialog(IDOK);
}

void CPageDlg::OnCancel() {
    EndDialog(IDCANCEL);
}

}  // namespace corvelle
