// corvelle: finds Flash movies on web pages and in the browser cache, previews them and saves them.
#include <QApplication>

#include "app/WebEngineStart.h"
#include "startup/CorvelleApp.h"

int main(int argc, char** argv) {
    corvelle::prepareWebEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvelle"));

    corvelle::CCorvelleApp app;
    app.InitInstance();
    return app.ExitStatus();
}
