// How fast the Local flash page shows a big cache, next to `corvelle-cli cache` on the same folder, and how
// smoothly its list pages.
//
//   local_page_bench CACHE CLI [runs]      (runs: 5 by default; bench/local-page-vs-cli.sh makes a cache)
//
// Each run builds the main window with a first page and the Local flash page, clicks the "Local flash" label
// and times until the page's list, filled, has painted; then `CLI cache CACHE` runs as a process, timed from
// its start to its end. The two alternate, warm, after one run of each that is not counted. The last run
// then pages through the list with PageDown and PageUp and times each page from the key to the repaint, and
// runs Save All three times into one folder, timing each and noting the resident memory after each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include "app/PageHostDlg.h"
#include "app/WebEngineStart.h"
#include "bench/pages/BenchSupport.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "controls/TreeCtrl.h"
#include "pages/LocalFlashDlg.h"
#include "res/ResourceIds.h"

extern char** environ;

namespace corvelle {
namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double millisecondsSince(long long start) {
    return static_cast<double>(monotonicNanoseconds() - start) / 1e6;
}

// Watches every paint of the Local flash page's list: counts them and calls back once after the first paint
// of a list that has rows, when that paint is complete.
class ListPaints : public QObject {
public:
    explicit ListPaints(std::function<void()> filled) : m_filled(std::move(filled)) {
        qApp->installEventFilter(this);
    }
    ~ListPaints() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        auto* list = qobject_cast<CListCtrl*>(watched->parent());
        if (list == nullptr || watched != list->viewport() || GetDlgCtrlID(list) != IDC_LOCAL_LIST) {
            return false;
        }
        ++paints;
        if (!m_seenRows && list->GetItemCount() > 0) {
            m_seenRows = true;
            QTimer::singleShot(0, this, m_filled);
        }
        return false;
    }

private:
    std::function<void()> m_filled;
    bool m_seenRows = false;
};

struct LastRound {
    std::vector<double> pageMs;
    int rowsPerPage = 0;
    int pagesWithoutPaint = 0;
    long residentBeforeKiB = 0;
    std::vector<double> saveAllSeconds;
    std::vector<long> residentAfterKiB;
    size_t saved = 0;
    int messages = 0;
};

// Answers Save All's folder chooser and counts the messages shown.
class FolderAnswer : public Dialogs {
public:
    explicit FolderAnswer(QString folder) : m_folder(std::move(folder)) {}
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString existingFolder(QWidget*, const QString&) override { return m_folder; }
    void message(QWidget*, const QString&, const QString&, Icon) override { ++messages; }
    int messages = 0;

private:
    QString m_folder;
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

void saveAllRepeatedly(CLocalFlashDlg& page, LastRound& round) {
    char pattern[] = "/tmp/corvelle-saved-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return;
    }
    FolderAnswer answer(QString::fromLocal8Bit(pattern));
    setDialogs(&answer);
    round.residentBeforeKiB = residentKiB();
    for (int run = 0; run < 3; ++run) {
        const long long start = monotonicNanoseconds();
        page.GetDlgItem<QAbstractButton>(IDC_LOCAL_SAVE_ALL)->click();
        round.saveAllSeconds.push_back(millisecondsSince(start) / 1000);
        round.residentAfterKiB.push_back(residentKiB());
    }
    setDialogs(nullptr);
    round.messages = answer.messages;
    std::error_code ignored;
    for (auto entry = std::filesystem::directory_iterator(pattern, ignored);
         entry != std::filesystem::directory_iterator(); ++entry) {
        ++round.saved;
    }
    std::filesystem::remove_all(pattern, ignored);
}

// PageDown from the top, then End and PageUp, each key timed until the list has repainted.
void pageThrough(CListCtrl& list, ListPaints& paints, LastRound& round) {
    constexpr int PAGES = 500;
    list.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&list, Qt::Key_Home);
    QCoreApplication::processEvents();
    round.rowsPerPage = list.viewport()->height() / list.verticalHeader()->defaultSectionSize();
    const auto timedKey = [&](Qt::Key key) {
        const int before = paints.paints;
        const long long start = monotonicNanoseconds();
        QTest::keyClick(&list, key);
        while (paints.paints == before && millisecondsSince(start) < 1000) {
            QCoreApplication::processEvents();
        }
        if (paints.paints == before) {
            ++round.pagesWithoutPaint;
        }
        round.pageMs.push_back(millisecondsSince(start));
    };
    for (int page = 0; page < PAGES; ++page) {
        timedKey(Qt::Key_PageDown);
    }
    QTest::keyClick(&list, Qt::Key_End);
    QCoreApplication::processEvents();
    for (int page = 0; page < PAGES; ++page) {
        timedKey(Qt::Key_PageUp);
    }
}

// One showing of the page in a fresh main window. Returns the milliseconds from the click on the label to
// the full list painted, or -1.
double showPage(int* rows, LastRound* last) {
    CPageHostDlg host;
    CPageDlg first(IDD_WEB_FLASH);
    CLocalFlashDlg local;
    host.RegisterPage(first, QStringLiteral("Web flash"));
    host.RegisterPage(local, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    double shown = -1;
    QTimer::singleShot(0, &host, [&] {
        if (QTest::qWaitForWindowExposed(&host)) {
            QTest::qWait(50);  // the start-up's own posted activation, then quiet
            auto* tree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
            const QPoint label = tree->GetItemRect(tree->GetNextSiblingItem(tree->GetRootItem())).center();
            QEventLoop painted;
            long long start = 0;
            ListPaints paints([&] {
                shown = millisecondsSince(start);
                painted.quit();
            });
            start = monotonicNanoseconds();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, label);
            painted.exec();
            auto* list = local.GetDlgItem<CListCtrl>(IDC_LOCAL_LIST);
            *rows = list->GetItemCount();
            if (last != nullptr) {
                pageThrough(*list, paints, *last);
                saveAllRepeatedly(local, *last);
            }
        }
        host.EndDialog(IDOK);
    });
    host.DoModal();
    return shown;
}

// `cli cache folder` with its list thrown away; milliseconds from the start to the end, or -1.
double runCli(const std::string& cli, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char command[] = "cache";
    char* arguments[] = {const_cast<char*>(cli.c_str()), command, const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    const long long start = monotonicNanoseconds();
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return millisecondsSince(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

int run(const std::string& cache, const std::string& cli, int runs) {
    int rows = 0;
    std::vector<double> page;
    std::vector<double> command;
    LastRound last;
    for (int round = 0; round <= runs; ++round) {
        const double shown = showPage(&rows, round == runs ? &last : nullptr);
        const double listed = runCli(cli, cache);
        if (shown < 0 || listed < 0) {
            std::printf("round %d failed: page %.1f ms, %s cache %.1f ms\n", round, shown, cli.c_str(),
                        listed);
            return 1;
        }
        if (round > 0) {  // the first round warms the caches and starts the web engine
            page.push_back(shown);
            command.push_back(listed);
        }
    }
    std::printf("cache %s: %d movies listed; platform %s\n", cache.c_str(), rows,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("%d runs each                                   median       best\n", runs);
    std::printf("Local flash page, label click to list painted %7.1f ms %7.1f ms\n", median(page),
                best(page));
    std::printf("corvelle-cli cache, start to end              %7.1f ms %7.1f ms\n", median(command),
                best(command));
    std::printf("page / cli                                    %7.2fx  %7.2fx   (target <= 2x)\n",
                median(page) / median(command), best(page) / best(command));
    std::printf(
        "paging: %zu pages of %d rows, key to repaint: median %.2f ms, 95%% %.2f ms, max %.2f ms; "
        "%d keys without a repaint\n",
        last.pageMs.size(), last.rowsPerPage, median(last.pageMs), percentile(last.pageMs, 0.95),
        *std::max_element(last.pageMs.begin(), last.pageMs.end()), last.pagesWithoutPaint);
    std::printf("Save All into one folder, 3 times: %zu files there, %d messages; seconds:", last.saved,
                last.messages);
    for (const double seconds : last.saveAllSeconds) {
        std::printf(" %.2f", seconds);
    }
    std::printf("; resident memory %.1f MiB before, after each:",
                static_cast<double>(last.residentBeforeKiB) / 1024);
    for (const long kib : last.residentAfterKiB) {
        std::printf(" %.1f", static_cast<double>(kib) / 1024);
    }
    std::printf(" MiB\n");
    return 0;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CACHE-FOLDER CORVELLE-CLI [runs]\n", argv[0]);
        return 64;
    }
    const std::string cache = argv[1];
    const std::string cli = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const corvelle::bench::RegistryFolder registry(cache);
    if (!registry.ok()) {
        return 1;
    }
    corvelle::prepareWebEngine();
    QApplication app(argc, argv);
    return corvelle::run(cache, cli, runs);
}
