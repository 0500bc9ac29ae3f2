// Measures how long the main window takes to show: from the moment the process is started to the host's
// first painted frame, and to the preview showing its start page, over several fresh processes, with the
// program's own theme (the frame and push buttons skinned) and, in turns, without a theme. Then it
// measures a page switch inside one process: its time and how many frames the window paints for it.
//
//   app_startup_bench [runs]            prints the figures (5 runs of each by default;
//                                       CORVELLE_BENCH_VERBOSE=1 keeps the measured processes' messages)
//   app_startup_bench --show [seconds]  shows the window and keeps it open, to look at it
//   app_startup_bench --show 10 --play movie.swf     ...and plays a movie (a path or an http address)
//   app_startup_bench --show 10 --page 1             ...on the second page
//   app_startup_bench --show 10 --rows 20000         ...with that many rows in both lists
//   app_startup_bench --no-skin --show 10            ...without a theme
//   HOME=FOLDER app_startup_bench 10 --history       the start with the real Web flash page, in turns
//                                                    reading the browser profiles below FOLDER for its
//                                                    address box and not (--no-browser-history)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "app/PreviewCtrl.h"
#include "app/WebEngineStart.h"
#include "app/WebPreview.h"
#include "controls/ListCtrl.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"

extern char** environ;

namespace corvelle {
namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A page with its list's columns and a preview, as the real pages have, and as many rows as asked for.
class PreviewPage : public CPageDlg {
public:
    PreviewPage(unsigned id, int rows) : CPageDlg(id), m_rows(rows) {}
    CPreviewCtrl preview;

protected:
    bool OnInitDialog() override {
        CPageDlg::OnInitDialog();
        auto* list = GetDlgItem<CListCtrl>(templateId == IDD_WEB_FLASH ? IDC_WEB_LIST : IDC_LOCAL_LIST);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        QList<QStringList> rows;
        if (templateId == IDD_WEB_FLASH) {
            list->InsertColumn(0, QStringLiteral("Status"), LVCFMT_LEFT, 60);
            list->InsertColumn(1, QStringLiteral("File Name"), LVCFMT_LEFT, 320);
            for (int row = 0; row < m_rows; ++row) {
                rows.append({QStringLiteral("New"), QStringLiteral("movie%1.swf").arg(row)});
            }
        } else {
            list->InsertColumn(0, QStringLiteral("File Name"), LVCFMT_LEFT, 180);
            list->InsertColumn(1, QStringLiteral("File Size"), LVCFMT_RIGHT, 100);
            list->InsertColumn(2, QStringLiteral("File Path"), LVCFMT_LEFT, 0);
            for (int row = 0; row < m_rows; ++row) {
                const QString name = QStringLiteral("cached%1.swf").arg(row);
                rows.append({name, QString::number(1000 + row * 37), QStringLiteral("/cache/") + name});
            }
        }
        list->insertItems(0, rows);
        preview.CreateOverPlaceholder(IDC_PREVIEW, this);
        preview.LoadFromResource(IDR_HTML_START);
        return true;
    }

private:
    int m_rows;
};

// Notes the time of the first paint of a widget, counts its paints, and calls onPaint before each.
class PaintWatch : public QObject {
public:
    // On the application: a hook that the skin puts on the widget later sees the widget's events before
    // any filter installed on the widget itself ahead of it, and does not pass them on to such a filter.
    PaintWatch(QWidget* widget, std::function<void()> onFirstPaint = {})
        : QObject(widget), m_widget(widget), m_onFirstPaint(std::move(onFirstPaint)) {
        qApp->installEventFilter(this);
    }
    long long first = 0;
    int paints = 0;
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            ++paints;
            if (onPaint) {
                onPaint();
            }
            if (first == 0) {
                first = monotonicNanoseconds();
                if (m_onFirstPaint) {
                    // After the paint, so that the frame is complete before anything else runs.
                    QTimer::singleShot(0, this, m_onFirstPaint);
                }
            }
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_onFirstPaint;
};

struct Options {
    bool show = false;
    bool skin = true;
    int seconds = 0;
    QString movie;
    int page = 0;
    int rows = 0;
    bool realWebPage = false;
    bool browserHistory = true;
};

// Calls back once the page's preview has its view (made after the window's first frame; until then it is
// looked for every 5 ms) and it shows the start page.
void whenStartPageShown(const CPageDlg& page, const std::function<void()>& shown) {
    auto* view = webViewIn(page.GetDlgItem(IDC_PREVIEW));
    if (view == nullptr) {
        QTimer::singleShot(5, [&page, shown] { whenStartPageShown(page, shown); });
        return;
    }
    if (view->title() == QStringLiteral("Corvelle")) {
        shown();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(view, &QWebEngineView::titleChanged, view,
                                   [connection, shown](const QString& title) {
                                       if (title == QStringLiteral("Corvelle")) {
                                           QObject::disconnect(*connection);
                                           shown();
                                       }
                                   });
}

// The measured process: prints "frame <ns>", "page <ns>", then "switch <ns> <blank frames>" on stdout; with
// the real Web flash page also "history <ns>" once the browsers' addresses are in its box.
int runChild(int argc, char** argv, const Options& options) {
    prepareWebEngine();
    QApplication app(argc, argv);
    CPageHostDlg host;
    PreviewPage previewPage(IDD_WEB_FLASH, options.rows);
    CWebFlashDlg realWebPage;
    realWebPage.SetBrowserHistoryAllowed(options.browserHistory);
    CPageDlg& web = options.realWebPage ? static_cast<CPageDlg&>(realWebPage) : previewPage;
    PreviewPage local(IDD_LOCAL_FLASH, options.rows);
    host.RegisterPage(web, QStringLiteral("Web flash"));
    host.RegisterPage(local, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    host.SetFixedBannerText(QStringLiteral("Corvelle"));
    host.validateOnSwitch = true;
    if (!options.skin) {
        host.SetThemeFile(QStringLiteral("/nonexistent/theme.ini"));
    }

    // The page starts reading the history while it is made, before the first frame; the reading is looked
    // at from the first frame on, so that the looking does not delay that frame.
    const std::function<void(std::function<void()>)> whenHistoryRead = [&](std::function<void()> then) {
        if (!realWebPage.isReadingBrowserHistory()) {
            then();
            return;
        }
        QTimer::singleShot(2, &host, [&, then] { whenHistoryRead(then); });
    };

    PaintWatch* watch = nullptr;
    const auto selectSecondPage = [&host] {
        auto* tree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        tree->SelectItem(tree->GetNextSiblingItem(tree->GetRootItem()));
    };
    // A frame of the window in which neither page shows is a flicker.
    int blankFrames = 0;
    const auto measureSwitch = [&] {
        auto* pageWatch = new PaintWatch(&local);
        watch->onPaint = [&] { blankFrames += web.isVisible() || local.isVisible() ? 0 : 1; };
        const long long start = monotonicNanoseconds();
        selectSecondPage();
        QTimer::singleShot(500, &host, [&, pageWatch, start] {
            std::printf("switch %lld %d\n", pageWatch->first - start, blankFrames);
            std::fflush(stdout);
            whenHistoryRead([&host] { host.EndDialog(IDOK); });
        });
    };
    const auto startPageShown = [&] {
        std::printf("page %lld\n", monotonicNanoseconds());
        std::fflush(stdout);
        if (!options.show) {
            measureSwitch();
            return;
        }
        if (!options.movie.isEmpty()) {
            previewPage.preview.Navigate(options.movie);
        }
        if (options.page == 1) {
            selectSecondPage();
        }
        QTimer::singleShot(options.seconds * 1000, &host, [&host] { host.EndDialog(IDOK); });
    };
    // Noted once the first paint is done and flushed to the screen.
    watch = new PaintWatch(&host, [&] {
        std::printf("frame %lld %d\n", monotonicNanoseconds(), host.frameSkin().IsHooked() ? 1 : 0);
        std::fflush(stdout);
        if (options.realWebPage) {
            whenHistoryRead([] {
                std::printf("history %lld\n", monotonicNanoseconds());
                std::fflush(stdout);
            });
        }
        whenStartPageShown(web, startPageShown);
    });
    host.DoModal();
    return 0;
}

struct Run {
    bool skinned = false;
    double frameMs = 0;
    double pageMs = 0;
    double switchMs = 0;
    double historyMs = 0;
    int blankFrames = 0;
};

// Runs the measured process with the theme or without, and with the real Web flash page reading the
// browsers' history, or not, when realWebPage.
bool runOnce(const char* program, bool skin, std::optional<bool> realWebPage, Run& run) {
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    if (!qEnvironmentVariableIsSet("CORVELLE_BENCH_VERBOSE")) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> words = {program};
    if (!skin) {
        words.emplace_back("--no-skin");
    }
    if (realWebPage) {
        words.emplace_back("--web-page");
        if (!*realWebPage) {
            words.emplace_back("--no-browser-history");
        }
    }
    words.emplace_back("--child");
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t pid = 0;
    const long long start = monotonicNanoseconds();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long frame = 0;
    long long page = 0;
    long long switched = 0;
    long long history = 0;
    for (const char* line = output.c_str(); *line != '\0';) {
        int skinned = 0;
        if (std::sscanf(line, "frame %lld %d", &frame, &skinned) == 2) {
            run.skinned = skinned != 0;
        }
        std::sscanf(line, "page %lld", &page);
        std::sscanf(line, "switch %lld %d", &switched, &run.blankFrames);
        std::sscanf(line, "history %lld", &history);
        const char* next = std::strchr(line, '\n');
        line = next != nullptr ? next + 1 : line + std::strlen(line);
    }
    run.frameMs = static_cast<double>(frame - start) / 1e6;
    run.pageMs = static_cast<double>(page - start) / 1e6;
    run.switchMs = static_cast<double>(switched) / 1e6;
    run.historyMs = history != 0 ? static_cast<double>(history - start) / 1e6 : 0;
    return frame != 0 && page != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void printFigure(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-40s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

struct Figures {
    std::vector<double> frames;
    std::vector<double> pages;
    std::vector<double> switches;
    int blankFrames = 0;
};

int runParent(const char* program, int runs) {
    Figures skinned;
    Figures plain;
    // In turns, so that a busy machine slows both alike.
    for (int run = 0; run < 2 * runs; ++run) {
        const bool skin = run % 2 == 0;
        Run result;
        if (!runOnce(program, skin, std::nullopt, result) || result.skinned != skin) {
            std::fprintf(stderr, "run %d failed%s\n", run + 1,
                         result.skinned != skin ? ": the skin was not as asked (is the theme built?)" : "");
            return 1;
        }
        Figures& figures = skin ? skinned : plain;
        figures.frames.push_back(result.frameMs);
        figures.pages.push_back(result.pageMs);
        figures.switches.push_back(result.switchMs);
        figures.blankFrames += result.blankFrames;
    }
    std::printf(
        "%d runs of each, platform %s\n", runs,
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM").constData() : "default");
    printFigure("start to the first skinned frame", skinned.frames);
    printFigure("start to the first frame without a theme", plain.frames);
    printFigure("start to the start page shown (skinned)", skinned.pages);
    printFigure("page switch to the new page's paint", skinned.switches);
    std::printf("%-40s %d in %d switches\n", "frames without a page during a switch",
                skinned.blankFrames + plain.blankFrames, 2 * runs);
    return 0;
}

// The real Web flash page, in turns reading the browser profiles of $HOME for its address box and not.
int runParentHistory(const char* program, int runs) {
    Figures reading;
    Figures notReading;
    std::vector<double> filled;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool history = run % 2 == 0;
        Run result;
        if (!runOnce(program, true, history, result)) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        Figures& figures = history ? reading : notReading;
        figures.frames.push_back(result.frameMs);
        figures.pages.push_back(result.pageMs);
        if (history) {
            filled.push_back(result.historyMs);
        }
    }
    std::printf("%d runs of each, the real Web flash page, browser profiles below %s\n", runs,
                qgetenv("HOME").constData());
    printFigure("start to the first frame, reading", reading.frames);
    printFigure("start to the first frame, not reading", notReading.frames);
    printFigure("start to the start page shown, reading", reading.pages);
    printFigure("start to the start page shown, not reading", notReading.pages);
    printFigure("start to the browsers' addresses listed", filled);
    return 0;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    corvelle::Options options;
    bool historyTurns = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--child") {
            return corvelle::runChild(argc, argv, options);
        }
        if (argument == "--no-skin") {
            options.skin = false;
        }
        if (argument == "--history") {
            historyTurns = true;
        }
        if (argument == "--web-page") {
            options.realWebPage = true;
        }
        if (argument == "--no-browser-history") {
            options.browserHistory = false;
        }
        if (argument == "--show") {
            options.show = true;
            options.seconds = index + 1 < argc ? std::atoi(argv[++index]) : 30;
        } else if (argument == "--play" && index + 1 < argc) {
            options.movie = QString::fromLocal8Bit(argv[++index]);
        } else if (argument == "--page" && index + 1 < argc) {
            options.page = std::atoi(argv[++index]);
        } else if (argument == "--rows" && index + 1 < argc) {
            options.rows = std::atoi(argv[++index]);
        }
    }
    if (options.show) {
        return corvelle::runChild(argc, argv, options);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        return 1;
    }
    program[length] = '\0';
    return historyTurns ? corvelle::runParentHistory(program, runs) : corvelle::runParent(program, runs);
}
