// Shows the main window on the Local flash page with a given cache folder, to look at it (and take
// screenshots, see bench/local-page-look.sh). The dialogs are Qt's, except that the folder chooser and the
// Save dialog are answered by the options.
//
//   local_page_look CACHE [--play ROW] [--vanish ROW] [--save-all FOLDER] [--seconds N]
//     --play ROW         clicks that row of the list: the preview plays its movie
//     --vanish ROW       removes that row's file from the cache, selects it and presses Save: the
//                        application's message box says that the file cannot be read
//     --save-all FOLDER  presses Save All, into FOLDER: its progress shows when it takes a while
//     --seconds N        how long the window stays (10 by default); then every box is closed
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "app/PageHostDlg.h"
#include "app/WebEngineStart.h"
#include "bench/pages/BenchSupport.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "controls/TreeCtrl.h"
#include "pages/LocalFlashDlg.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

struct Options {
    std::string cache;
    int play = -1;
    int vanish = -1;
    QString saveAll;
    int seconds = 10;
};

// Qt's message boxes; the file and folder answers come from the options.
class LookDialogs : public Dialogs {
public:
    LookDialogs(Dialogs& qt, QString folder) : m_qt(qt), m_folder(std::move(folder)) {}

    QString saveFileName(QWidget*, const QString&, const QString&) override {
        return m_folder.isEmpty() ? QString() : m_folder + QStringLiteral("/saved.swf");
    }
    QString existingFolder(QWidget*, const QString&) override { return m_folder; }
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        m_qt.message(parent, text, caption, icon);
    }

private:
    Dialogs& m_qt;
    QString m_folder;
};

void clickRow(CListCtrl& list, int row) {
    const QModelIndex cell = list.model()->index(row, 0);
    list.scrollTo(cell);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(cell).center());
}

int look(const Options& options) {
    LookDialogs answers(dialogs(), options.saveAll.isEmpty() ? QStringLiteral("/tmp") : options.saveAll);
    setDialogs(&answers);
    CPageHostDlg host;
    CPageDlg first(IDD_WEB_FLASH);
    CLocalFlashDlg local;
    host.RegisterPage(first, QStringLiteral("Web flash"));
    host.RegisterPage(local, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));

    QTimer::singleShot(options.seconds * 1000, &host, [&host] {
        while (QWidget* box = QApplication::activeModalWidget()) {
            if (box == &host) {
                break;
            }
            box->close();
        }
        host.EndDialog(IDOK);
    });
    QTimer::singleShot(0, &host, [&] {
        if (!QTest::qWaitForWindowExposed(&host)) {
            return;
        }
        auto* tree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        tree->SelectItem(tree->GetNextSiblingItem(tree->GetRootItem()));
        QTest::qWait(1500);  // the page, and its preview's start page
        auto* list = local.GetDlgItem<CListCtrl>(IDC_LOCAL_LIST);
        std::printf("%d movies listed\n", list->GetItemCount());
        std::fflush(stdout);
        if (options.play >= 0 && options.play < list->GetItemCount()) {
            clickRow(*list, options.play);
        }
        if (options.vanish >= 0 && options.vanish < list->GetItemCount()) {
            std::filesystem::remove(list->itemBytes(options.vanish, 2).toStdString());
            clickRow(*list, options.vanish);
            local.GetDlgItem<QAbstractButton>(IDC_LOCAL_SAVE)->click();
        }
        if (!options.saveAll.isEmpty()) {
            local.GetDlgItem<QAbstractButton>(IDC_LOCAL_SAVE_ALL)->click();
        }
    });
    host.DoModal();
    setDialogs(nullptr);
    return 0;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s CACHE [--play ROW] [--vanish ROW] [--save-all FOLDER] [--seconds N]\n",
                     argv[0]);
        return 64;
    }
    corvelle::Options options;
    options.cache = argv[1];
    for (int index = 2; index + 1 < argc; index += 2) {
        const std::string option = argv[index];
        const char* value = argv[index + 1];
        if (option == "--play") {
            options.play = std::atoi(value);
        } else if (option == "--vanish") {
            options.vanish = std::atoi(value);
        } else if (option == "--save-all") {
            options.saveAll = QString::fromLocal8Bit(value);
        } else if (option == "--seconds") {
            options.seconds = std::max(1, std::atoi(value));
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], option.c_str());
            return 64;
        }
    }
    const corvelle::bench::RegistryFolder registry(options.cache);
    if (!registry.ok()) {
        return 1;
    }
    corvelle::prepareWebEngine();
    QApplication app(argc, argv);
    return corvelle::look(options);
}
