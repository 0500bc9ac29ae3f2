#include "app/CorvelleApp.h"

#include "app/PageHostDlg.h"
#include "pages/LocalFlashDlg.h"
#include "pages/WebFlashDlg.h"
#include "platform/dialogs/AppMessageBox.h"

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

    const AppMessageHandler previous = showApplicationMessagesIn(&host);
    host.DoModal();
    setAppMessageHandler(previous);
    return false;
}

}  // namespace corvelle
