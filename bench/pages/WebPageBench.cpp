// The Web flash page in the main window, driven as a user drives it, against a loopback page of 1,000
// movies: how long one scan takes from the press of "Go" until every row is listed (and "Go" is enabled
// again), and the process's resident memory after scans 1, 10, 50 and 100, which must stay flat. Then
// one Save All of the 1,000 movies, with its time and the memory after it.
//
//   web_page_bench [scans]     (100 by default; QT_QPA_PLATFORM=offscreen unless a display is set)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/PageHostDlg.h"
#include "app/WebEngineStart.h"
#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "tests/pages/WebSite.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int MOVIES = 1000;

// Reads the VmRSS line of /proc/self/status, where the kernel gives the figure in kB. Offset 6
// skips "VmRSS:"; strtol then passes over the blanks and stops at the unit, so "VmRSS:   5120 kB"
// gives 5120. The result is -1 when the line or the file is missing.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Quits a loop once the watched button is enabled again: the scan job's last step.
class EnabledWatch : public QObject {
public:
    // Keeps references only, so the button and the loop must outlive the watch. Its own
    // destruction removes the filter, which lets each scan install a fresh one.
    EnabledWatch(QWidget* button, QEventLoop& loop) : m_button(button), m_loop(loop) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The event comes for disabling as well; the isEnabled test keeps the loop running when
        // the scan turns the button off at its start.
        if (event->type() == QEvent::EnabledChange && m_button->isEnabled()) {
            m_loop.quit();
        }
        // The event still has to reach the button itself.
        return false;
    }

private:
    QWidget* m_button;
    QEventLoop& m_loop;
};

// The folder of a Save All, and its report if one comes.
class FolderAnswer : public Dialogs {
public:
    explicit FolderAnswer(QString folder) : m_folder(std::move(folder)) {}
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString existingFolder(QWidget*, const QString&) override { return m_folder; }
    void message(QWidget*, const QString& text, const QString&, Icon) override { report = text; }
    QString report;

private:
    QString m_folder;
};

double milliseconds(Clock::duration time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

// Takes a copy because it sorts. The list must not be empty. With an even count the median is the
// upper of the two middle values: for 100 times, index 50.
void printTimes(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, times.front(),
                times[times.size() / 2], times.back());
}

int runBench(int scans) {
    test::WebSite site;
    std::vector<std::string> movies;
    for (int index = 0; index < MOVIES; ++index) {
        // Relative to /site/index.html, so that the page's references resolve to the /site/movies/
        // paths added here.
        const std::string name = "movies/clip" + std::to_string(index) + ".swf";
        movies.push_back(name);
        site.add("/site/" + name, test::movieBytes(name, 4096));
    }
    site.add("/site/index.html", test::moviePage(movies));

    CWebFlashDlg page;
    CPageHostDlg host;
    host.RegisterPage(page, QStringLiteral("Web flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    int status = 0;
    // Fires once DoModal below runs its event loop. DoModal blocks until the window closes, so the
    // captured locals stay alive throughout.
    QTimer::singleShot(0, &host, [&] {
        if (!QTest::qWaitForWindowExposed(&host)) {
            std::fprintf(stderr, "the window was never shown\n");
        }
        auto* go = page.GetDlgItem<QPushButton>(IDC_GO);
        auto* list = page.GetDlgItem<CListCtrl>(IDC_WEB_LIST);
        page.GetDlgItem<CComboBox>(IDC_ADDRESS)
            ->lineEdit()
            ->setText(QString::fromStdString(site.typed("/site/index.html")));
        std::vector<double> times;
        std::printf("platform %s, %d movies on the page, %d scans\n",
                    qPrintable(QApplication::platformName()), MOVIES, scans);
        for (int scan = 1; scan <= scans; ++scan) {
            QEventLoop loop;
            const EnabledWatch watch(go, loop);
            const Clock::time_point start = Clock::now();
            QTest::mouseClick(go, Qt::LeftButton);
            // The click only has to start the scan: this loop delivers its events until the watch
            // quits it. A quit before exec would be lost.
            loop.exec();
            times.push_back(milliseconds(Clock::now() - start));
            if (list->GetItemCount() != MOVIES) {
                std::fprintf(stderr, "scan %d listed %d rows\n", scan, list->GetItemCount());
                status = 1;
                break;
            }
            // Objects given to deleteLater may wait for control to return to an outer event loop,
            // which does not happen between scans. Flushing them here keeps them out of the memory
            // figure.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // The last scan is reported too, whatever the count: 25 scans print after 1, 10 and
            // 25.
            if (scan == 1 || scan == 10 || scan == 50 || scan == 100 || scan == scans) {
                std::printf("resident memory after scan %3d: %8ld KiB\n", scan, residentKiB());
            }
        }
        if (status == 0) {
            printTimes("scan of 1,000 movies, Go to all rows listed", times);
            test::TempDir folder;
            FolderAnswer answer(QString::fromStdString(folder.path().string()));
            setDialogs(&answer);
            const Clock::time_point start = Clock::now();
            // mouseClick delivers press and release directly, so the button's handler runs inside
            // the timed call.
            QTest::mouseClick(page.GetDlgItem<QPushButton>(IDC_WEB_SAVE_ALL), Qt::LeftButton);
            const double saveAll = milliseconds(Clock::now() - start);
            // The answers live in this block, so the pointer is withdrawn before they go.
            setDialogs(nullptr);
            std::printf("%-44s %7.1f ms%s\n", "Save All of 1,000 movies of 4 KiB", saveAll,
                        answer.report.isEmpty() ? "" : " (with failures)");
            std::printf("resident memory after Save All:  %8ld KiB\n", residentKiB());
        }
        // Ends DoModal, after which runBench returns the status.
        host.close();
    });
    host.DoModal();
    return status;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so this must come first.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Line buffering shows each figure as it is measured, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Text that is not a number reads as 0 and becomes 1, so at least one time exists for
    // printTimes.
    const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    corvelle::prepareWebEngine();
    QApplication app(argc, argv);
    return corvelle::runBench(scans);
}
