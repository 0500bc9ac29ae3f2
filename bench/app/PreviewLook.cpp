// The preview alone in a Web flash page, playing one movie, to look at it: an http(s) address or the path of
// a movie on disk (a movie of a saved complete set included). It runs until its window is closed.
//
//   preview_look ADDRESS-OR-PATH
#include <cstdio>

#include <QApplication>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"
#include "app/WebEngineStart.h"
#include "res/ResourceIds.h"

int main(int argc, char** argv) {
    using namespace corvelle;
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview_look ADDRESS-OR-PATH\n");
        return 64;
    }
    prepareWebEngine();
    QApplication app(argc, argv);
    CPageDlg page{IDD_WEB_FLASH};
    page.Create(IDD_WEB_FLASH, nullptr);
    page.setWindowTitle(QStringLiteral("Preview"));
    page.move(0, 0);
    page.show();
    CPreviewCtrl preview;
    preview.CreateOverPlaceholder(IDC_PREVIEW, &page);
    preview.Navigate(QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
