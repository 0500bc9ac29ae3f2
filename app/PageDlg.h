#pragma once

#include "controls/Dialog.h"

namespace corvelle {

// The base of every page of the host. A page is a child dialog made from its template the first time the
// host shows it, and sized by the host. Its validation is UpdateData(true): false means that the page holds
// invalid input (a page whose data exchange only binds controls always passes).
class CPageDlg : public CDialog {
    Q_OBJECT

public:
    explicit CPageDlg(unsigned templateId, QWidget* parent = nullptr);

    // Enter and Escape do nothing in a page: neither presses a button nor reaches the host.
    bool PreTranslateMessage(QKeyEvent* event) override;

    // The host tells its created pages that it ends; for a page this only hides it.
    void OnOK() override;
    void OnCancel() override;

    const unsigned templateId;
};

}  // namespace corvelle
