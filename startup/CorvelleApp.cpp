#include "startup/CorvelleApp.h"

#include <QApplication>

#include "app/PageHostDlg.h"
#include "pages/LocalFlashDlg.h"
#include "pages/WebFlashDlg.h"
#include "startup/TerminationSignals.h"

namespace corvelle {

bool CCorvelleApp::InitInstance() {
    // The pages live exactly as long as the host's run and go before it, in the reverse of this order.
    CPageHostDlg host;
    CWebFlashDlg webFlash;
    CLocalFlashDlg localFlash;
    webFlash.SetBrowserHistoryAllowed(m_browserHistory);

    host.RegisterPage(webFlash, QStringLiteral("Web flash"));
    host.RegisterPage(localFlash, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    host.validateOnSwitch = true;
    host.SetThemeFile(m_themeFile);

    const TerminationSignals termination([&host] {
        // Menus and boxes over the window end first, so that nothing waits for an answer that will not come.
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
        for (int boxes = 0; boxes < 16; ++boxes) {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || box == &host || !box->close()) {
                break;
            }
        }
        host.close();
    });
    host.DoModal();
    m_exitStatus = termination.received() != 0 ? 128 + termination.received() : 0;
    return false;
}

}  // namespace corvelle
