// Brings the Web flash page into a state worth looking at and keeps it there, to take a picture of the
// screen: run it under a display (xvfb-run), wait for "READY" on its standard output, then grab the screen.
//
//   web_page_look scan [seconds]       the page after a scan of a loopback page with the shared test movies
//   web_page_look play [seconds]       ...and the tiger movie playing in the preview after a click on its row
//   web_page_look warning [seconds]    Save with nothing selected: the warning box
//   web_page_look report [seconds]     Save All with a missing movie and one whose transfer fails
//   web_page_look progress [seconds]   Save All of a big movie arriving slowly: the progress window
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "app/PageHostDlg.h"
#include "app/WebEngineStart.h"
#include "app/WebPreview.h"
#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "tests/pages/WebSite.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

using Serve = test::WebSite::Serve;

// Answers the folder and file questions with a folder of its own; shows messages as the program does.
class LookDialogs : public Dialogs {
public:
    explicit LookDialogs(const std::filesystem::path& folder)
        : m_folder(QString::fromStdString(folder.string())) {}
    QString saveFileName(QWidget*, const QString&, const QString&) override {
        return m_folder + QStringLiteral("/movie.swf");
    }
    QString existingFolder(QWidget*, const QString&) override { return m_folder; }
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                        QMessageBox::Ok, parent);
        box.exec();
    }

private:
    QString m_folder;
};

void ready() {
    std::printf("READY\n");
    std::fflush(stdout);
}

// Calls done once the condition holds, looking every 100 ms.
void when(std::function<bool()> condition, std::function<void()> done) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, done] {
        if (condition()) {
            timer->deleteLater();
            timer->stop();
            done();
        }
    });
    timer->start(100);
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int look(const std::string& state, int seconds) {
    test::WebSite site;
    test::TempDir folder;
    std::vector<std::string> references;
    if (state == "report") {
        site.add("/site/movies/intro.swf", test::movieBytes("intro"));
        site.add("/site/movies/missing.swf", test::movieBytes("missing"), Serve::NotFound);
        site.add("/site/movies/outro.swf", test::movieBytes("outro"));
        site.add("/site/movies/broken.swf", test::movieBytes("broken", 64 * 1024), Serve::CutShort);
        references = {"movies/intro.swf", "movies/missing.swf", "movies/outro.swf", "movies/broken.swf"};
    } else if (std::filesystem::is_directory(test::sharedTestData() / "movies")) {
        for (const auto& entry : std::filesystem::directory_iterator(test::sharedTestData() / "movies")) {
            if (entry.path().extension() == ".swf") {
                const std::string name = "movies/" + entry.path().filename().string();
                site.add("/site/" + name, fileBytes(entry.path()));
                references.push_back(name);
            }
        }
    }
    if (state != "report") {
        site.add("/site/movies/intro.swf", test::movieBytes("intro", 64 * 1024 * 1024), Serve::Slowly);
        references.push_back("movies/intro.swf");
    }
    site.add("/site/index.html", test::moviePage(references));

    LookDialogs answers(folder.path());
    if (state != "warning") {
        setDialogs(&answers);
    }
    CWebFlashDlg page;
    CPageHostDlg host;
    host.RegisterPage(page, QStringLiteral("Web flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    QTimer::singleShot(0, &host, [&] {
        auto* list = page.GetDlgItem<CListCtrl>(IDC_WEB_LIST);
        QTest::keyClicks(page.GetDlgItem<CComboBox>(IDC_ADDRESS)->lineEdit(),
                         QString::fromStdString(site.typed("/site/index.html")));
        QTest::mouseClick(page.GetDlgItem<QPushButton>(IDC_GO), Qt::LeftButton);
        when([&] { return !page.isScanning(); },
             [&, list] {
                 QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
                 if (state == "scan") {
                     auto* preview = webViewIn(page.GetDlgItem(IDC_PREVIEW));
                     when([preview] { return preview->title() == QStringLiteral("Corvelle"); },
                          [] { QTimer::singleShot(1000, ready); });
                 } else if (state == "play") {
                     for (int row = 0; row < list->GetItemCount(); ++row) {
                         if (list->GetItemText(row, 1) == QStringLiteral("shumway-tiger.swf")) {
                             const QModelIndex cell = list->model()->index(row, 1);
                             list->scrollTo(cell);
                             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                               list->visualRect(cell).center());
                         }
                     }
                     when([&] { return site.requests("/site/movies/shumway-tiger.swf") > 0; },
                          [] { QTimer::singleShot(5000, ready); });
                 } else if (state == "warning" || state == "report") {
                     QTimer::singleShot(1000, ready);
                     QTest::mouseClick(
                         page.GetDlgItem<QPushButton>(state == "warning" ? IDC_WEB_SAVE : IDC_WEB_SAVE_ALL),
                         Qt::LeftButton);
                 } else if (state == "progress") {
                     when(
                         [&] {
                             auto* progress = page.findChild<QProgressDialog*>();
                             return progress != nullptr && progress->isVisible() &&
                                    progress->labelText().contains(QStringLiteral("MiB of"));
                         },
                         ready);
                     QTest::mouseClick(page.GetDlgItem<QPushButton>(IDC_WEB_SAVE_ALL), Qt::LeftButton);
                 }
             });
    });
    host.DoModal();
    setDialogs(nullptr);
    return 0;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    const std::string state = argc > 1 ? argv[1] : "scan";
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    corvelle::prepareWebEngine();
    QApplication app(argc, argv);
    return corvelle::look(state, seconds);
}
