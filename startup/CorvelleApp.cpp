#include "startup/CorvelleApp.h"

#include "app/PageHostDlg.h"
#include "pages/LocalFlashDlg.h"
#include "pages/WebFlashDlg.h"

namespace corvelle {

bool CCorvelleApp::InitInstance() {
    // The pages live exactly as long as the host's run and go before it, in the reverse of this order.
    CPageHostDlg host;
    CWebFlashDlg webFlash;
    CLocalFlashDlg localFlash;

    host.RegisterPage(webFlash, QStringLiteral("Web flash"));
    host.RegisterPage(localFlash, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    host.validateOnSwitch = true;

    host.DoModal();
    return false;
}

}  // namespace corvelle
