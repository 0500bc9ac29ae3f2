// How long a program takes from its start to its first painted frame on an X display, as a user sees it:
// the time from starting the process to the moment its window is viewable and painted, read from the X
// server itself. It starts corvelle and a bare Qt Widgets dialog (bare_dialog) in turns, each as a fresh
// process, and prints the medians side by side. The display must paint an empty screen black (Xvfb -br),
// so that a window that is mapped but not yet painted shows black.
//
//   first_frame_bench [RUNS [PROGRAM...]]          RUNS starts of each, in turns (10 by default); the
//                                                  PROGRAMs in place of the corvelle beside the bench (the
//                                                  builds of two versions, say), each next to the bare dialog
//   first_frame_bench --frames DIR [SECONDS [PROGRAM]]   starts corvelle (or PROGRAM) once and saves every
//                                                  frame its window shows during its first SECONDS (5), as
//                                                  DIR/<ms>.png, with a line per frame on standard output
//
// A window counts as painted when nine in ten pixels of its middle row and of its middle column are not
// black: a window whose preview or pages are still black is not painted yet. The bench runs both programs
// from its own folder; corvelle finds its theme and player there as it does when started by hand.
//
//   xvfb-run -a -s "-screen 0 1280x800x24 -br" build/bin/first_frame_bench 15
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

extern char** environ;

namespace corvelle {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto POLL_INTERVAL = 1ms;
constexpr auto START_LIMIT = 30s;
constexpr double PAINTED_SHARE = 0.9;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The X display, as far as the bench reads it: the top-level windows, their state and their pixels.
class Display {
public:
    Display() {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int index = 0; index < screenNumber; ++index) {
            xcb_screen_next(&screens);
        }
        m_root = screens.data->root;
        m_screen = QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool usable() const { return m_root != 0; }
    xcb_window_t root() const { return m_root; }
    QRect screen() const { return m_screen; }

    std::vector<xcb_window_t> topLevels() const {
        std::vector<xcb_window_t> windows;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.assign(children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return windows;
    }

    // Where the window lies on the screen, when it is viewable.
    std::optional<QRect> viewable(xcb_window_t window) const {
        const auto attributesCookie = xcb_get_window_attributes(m_connection, window);
        const auto geometryCookie = xcb_get_geometry(m_connection, window);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_connection, geometryCookie, nullptr);
        std::optional<QRect> place;
        if (attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            place = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        }
        std::free(attributes);
        std::free(geometry);
        return place;
    }

    // The pixels of a part of the screen, 0x00RRGGBB, row by row; empty when they cannot be read.
    QImage pixels(const QRect& area) const {
        const QRect part = area.intersected(m_screen);
        if (part.isEmpty()) {
            return {};
        }
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(part.x()),
                          static_cast<int16_t>(part.y()), static_cast<uint16_t>(part.width()),
                          static_cast<uint16_t>(part.height()), ~0u),
            nullptr);
        if (reply == nullptr) {
            return {};
        }
        QImage image;
        const int length = xcb_get_image_data_length(reply);
        if (length == part.width() * part.height() * 4) {
            image =
                QImage(xcb_get_image_data(reply), part.width(), part.height(), QImage::Format_RGB32).copy();
        }
        std::free(reply);
        return image;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    QRect m_screen;
};

double nonBlackShare(const QImage& image) {
    if (image.isNull()) {
        return 0;
    }
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            lit += (row[x] & 0x00FFFFFFu) != 0 ? 1 : 0;
        }
    }
    return static_cast<double>(lit) / (image.width() * image.height());
}

// Nine in ten pixels of the window's middle row and of its middle column are not black.
bool painted(const Display& display, const QRect& window) {
    const QImage row = display.pixels(QRect(window.left(), window.center().y(), window.width(), 1));
    const QImage column = display.pixels(QRect(window.center().x(), window.top(), 1, window.height()));
    return nonBlackShare(row) >= PAINTED_SHARE && nonBlackShare(column) >= PAINTED_SHARE;
}

class Child {
public:
    explicit Child(const std::string& program) {
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (std::getenv("CORVELLE_BENCH_VERBOSE") == nullptr) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, environ) != 0) {
            m_pid = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    // Asks the program to end, as closing its terminal would, and waits for it.
    ~Child() {
        if (m_pid == 0) {
            return;
        }
        ::kill(m_pid, SIGTERM);
        for (int waited = 0; waited < 500; ++waited) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid != 0; }
    bool running() const { return m_pid != 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = 0;
};

// A top-level window that was not there before the program started and is viewable now.
std::optional<QRect> newWindow(const Display& display, const std::vector<xcb_window_t>& before,
                               xcb_window_t* which = nullptr) {
    for (const xcb_window_t window : display.topLevels()) {
        if (std::find(before.begin(), before.end(), window) != before.end()) {
            continue;
        }
        if (const std::optional<QRect> place = display.viewable(window); place && place->width() > 100) {
            if (which != nullptr) {
                *which = window;
            }
            return place;
        }
    }
    return std::nullopt;
}

struct Start {
    double viewableMs = 0;
    double paintedMs = 0;
};

// Starts the program and waits for its window to be viewable and painted.
std::optional<Start> timeStart(const Display& display, const std::string& program) {
    const std::vector<xcb_window_t> before = display.topLevels();
    const Clock::time_point start = Clock::now();
    const Child child(program);
    if (!child.started()) {
        return std::nullopt;
    }
    Start result;
    while (Clock::now() - start < START_LIMIT) {
        if (const std::optional<QRect> window = newWindow(display, before)) {
            if (result.viewableMs == 0) {
                result.viewableMs = millisecondsSince(start);
            }
            if (painted(display, *window)) {
                result.paintedMs = millisecondsSince(start);
                return result;
            }
        } else if (!child.running()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printFigures(const char* name, const std::vector<Start>& starts) {
    std::vector<double> viewable;
    std::vector<double> painted;
    for (const Start& start : starts) {
        viewable.push_back(start.viewableMs);
        painted.push_back(start.paintedMs);
    }
    std::printf("%s\n  viewable: median %6.1f ms   painted: median %6.1f ms (min %6.1f, max %6.1f)\n", name,
                median(viewable), median(painted), *std::min_element(painted.begin(), painted.end()),
                *std::max_element(painted.begin(), painted.end()));
}

bool blackScreen(const Display& display) {
    const QRect screen = display.screen();
    return nonBlackShare(display.pixels(QRect(0, screen.height() / 2, screen.width(), 1))) == 0;
}

std::vector<double> paintedTimes(const std::vector<Start>& starts) {
    std::vector<double> painted;
    for (const Start& start : starts) {
        painted.push_back(start.paintedMs);
    }
    return painted;
}

// The programs and the bare dialog, in turns; the bare dialog last.
int compare(const Display& display, std::vector<std::string> programs, int runs) {
    std::vector<std::vector<Start>> starts(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t which = 0; which < programs.size(); ++which) {
            const std::optional<Start> start = timeStart(display, programs[which]);
            if (!start) {
                std::fprintf(stderr, "%s showed no painted window\n", programs[which].c_str());
                return 1;
            }
            starts[which].push_back(*start);
            // The window must be gone before the next start looks for a new one.
            std::this_thread::sleep_for(200ms);
        }
    }
    std::printf("%d starts of each, in turns, from the process's start (X display %s)\n", runs,
                std::getenv("DISPLAY"));
    const double bare = median(paintedTimes(starts.back()));
    for (size_t which = 0; which < programs.size(); ++which) {
        printFigures(programs[which].c_str(), starts[which]);
    }
    for (size_t which = 0; which + 1 < programs.size(); ++which) {
        std::printf("first painted frame, %s / bare dialog: %.2f (target at most 1.5)\n",
                    programs[which].c_str(), median(paintedTimes(starts[which])) / bare);
    }
    return 0;
}

// Saves every distinct frame of the program's window, and says when the window appears, changes or goes.
int recordFrames(const Display& display, const std::string& program, const QString& folder, int seconds) {
    QDir().mkpath(folder);
    const std::vector<xcb_window_t> before = display.topLevels();
    const Clock::time_point start = Clock::now();
    const Child child(program);
    xcb_window_t shown = 0;
    QImage last;
    int frames = 0;
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        xcb_window_t window = 0;
        const std::optional<QRect> place = newWindow(display, before, &window);
        const double ms = millisecondsSince(start);
        if (window != shown) {
            std::printf("%7.1f ms  %s\n", ms, window == 0 ? "no window on show" : "a window is shown");
            shown = window;
        }
        if (place) {
            const QImage image = display.pixels(*place);
            if (!image.isNull() && image != last) {
                const QString name = QStringLiteral("%1/%2.png")
                                         .arg(folder)
                                         .arg(static_cast<int>(ms), 5, 10, QLatin1Char('0'));
                image.save(name);
                std::printf("%7.1f ms  frame %d: %.0f%% of its pixels not black, %s\n", ms, ++frames,
                            100 * nonBlackShare(image), qPrintable(name));
                last = image;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    // The programs show real windows on the display, whatever the environment asks of Qt.
    ::unsetenv("QT_QPA_PLATFORM");
    const corvelle::Display display;
    if (!display.usable()) {
        std::fprintf(stderr,
                     "first_frame_bench needs an X display: xvfb-run -a -s \"-screen 0 1280x800x24 "
                     "-br\" first_frame_bench\n");
        return 1;
    }
    if (!corvelle::blackScreen(display)) {
        std::fprintf(stderr, "the display's empty screen is not black: start Xvfb with -br\n");
        return 1;
    }
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return 1;
    }
    self[length] = '\0';
    const std::string folder = std::string(self).substr(0, std::string(self).rfind('/'));
    if (argc > 2 && std::strcmp(argv[1], "--frames") == 0) {
        return corvelle::recordFrames(display, argc > 4 ? std::string(argv[4]) : folder + "/corvelle",
                                      QString::fromLocal8Bit(argv[2]),
                                      argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    }
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) {
        programs.push_back(folder + "/corvelle");
    }
    programs.push_back(folder + "/bare_dialog");
    return corvelle::compare(display, programs, argc > 1 ? std::max(1, std::atoi(argv[1])) : 10);
}
