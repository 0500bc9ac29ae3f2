// The skinned window's costs while it lives:
//  - one step of a live resize of a window 1920 pixels wide in the program's own theme (transparent title
//    bar): the frame's work alone (PaintFrame's drawing, BuildWindowRegion and the window's new shape),
//    and the whole step as the window does it (new size, shape, and a repaint of frame and controls);
//    median and 90th percentile over many steps;
//  - the paints an idle main window does over five seconds, with the theme and without it (it must be 0:
//    the push buttons set their shape when they paint, and that must not start a paint loop). The focus is
//    on a push button, where no text cursor blinks.
//
//   skin_window_bench [steps]     prints the figures (400 steps by default)
//   skin_window_bench --show SECONDS [THEME]   shows the timed window (sizable, every caption button) to
//                                 look at it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "controls/Dialog.h"
#include "controls/WindowMessages.h"
#include "res/ResourceIds.h"
#include "skin/SkinFrame.h"
#include "skin/ThemePath.h"

namespace corvelle {
namespace {

const QString THEME = QStringLiteral("skin\\normalstyle\\theme.ini");

void printFigure(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-58s median %6.2f ms   p90 %6.2f ms\n", what, values[values.size() / 2],
                values[values.size() * 9 / 10]);
}

// Times steps of a resize between 1920 and 1921 pixels (so that every step is a new size).
template <class Step>
std::vector<double> timeSteps(int steps, Step step) {
    std::vector<double> times;
    QElapsedTimer timer;
    for (int index = 0; index < steps; ++index) {
        const int width = 1920 + index % 2;
        timer.start();
        step(width);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The window the resize is timed on, with the theme given (or the program's own) and every caption button:
// shown for that many seconds instead of timed, to look at maximizing, restoring and sizing.
int resizeSteps(int steps, const QString& theme, int showSeconds) {
    CDialog window(IDD_PAGE_HOST);
    CSkinFrame frame;
    if (!window.Create(IDD_PAGE_HOST, nullptr) || !frame.LoadTheme(theme)) {
        std::fprintf(stderr, "the window or the theme %s could not be made\n", qPrintable(theme));
        return 1;
    }
    std::printf("theme %s, UsesTran %d, title bar %d px\n", qPrintable(theme), frame.usesTran,
                frame.topBarHeight);
    window.ModifyStyle(0, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    frame.InstallOn(&window);
    window.SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    if (showSeconds > 0) {
        QTest::qWait(showSeconds * 1000);
        return 0;
    }
    const int height = 1000;
    QImage backing(1921, height, QImage::Format_RGB32);
    const QIcon icon = window.windowIcon();
    printFigure("resize step at 1920 px, frame only", timeSteps(steps, [&](int width) {
                    QPainter painter(&backing);
                    frame.DrawFrame(painter, width, height, icon);
                    window.setMask(frame.BuildWindowRegion(width, height));
                }));
    printFigure("resize step at 1920 px, whole window (size, shape, repaint)",
                timeSteps(steps, [&](int width) {
                    window.resize(width, height);
                    window.repaint();
                }));
    // The window system may hold a window to its screen; this says what was measured.
    QTest::qWait(200);
    std::printf("%-58s %d x %d, shape of %lld rectangles\n", "window after the steps", window.width(),
                window.height(), static_cast<long long>(window.mask().rectCount()));
    return 0;
}

// Counts the paints of every widget of one window.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    int frame = 0;
    int buttons = 0;
    int others = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_window) {
            ++frame;
        } else if (widget->window() == m_window) {
            ++(qobject_cast<QPushButton*>(widget) != nullptr ? buttons : others);
        }
        return false;
    }

private:
    QWidget* m_window;
};

void countIdlePaints(QWidget& host, const QString& what) {
    PaintCounter counter(&host);
    QTest::qWait(5000);
    std::printf("%-58s %d (frame %d, push buttons %d, others %d)\n", qPrintable(what),
                counter.frame + counter.buttons + counter.others, counter.frame, counter.buttons,
                counter.others);
    std::fflush(stdout);
}

void idlePaints(bool skinned) {
    CPageHostDlg host;
    CPageDlg web(IDD_WEB_FLASH);
    CPageDlg local(IDD_LOCAL_FLASH);
    host.RegisterPage(web, QStringLiteral("Web flash"));
    host.RegisterPage(local, QStringLiteral("Local flash"));
    host.SetDialogTitle(QStringLiteral("Corvelle"));
    if (!skinned) {
        host.SetThemeFile(QStringLiteral("/nonexistent/theme.ini"));
    }
    QTimer::singleShot(0, &host, [&] {
        if (!QTest::qWaitForWindowActive(&host)) {
            std::fprintf(stderr, "the window never became active\n");
        }
        // The focus on a push button, so that no text cursor blinks (it repaints its box twice a second).
        web.GetDlgItem(IDC_WEB_SAVE)->setFocus();
        QTest::qWait(1000);  // the window settles
        const char* what = skinned ? "skinned" : "plain";
        countIdlePaints(host, QStringLiteral("paints of the idle %1 window in 5 s").arg(QLatin1String(what)));
        // The pointer resting on a push button (hot, its face shown as hovered).
        QWidget* save = web.GetDlgItem(IDC_WEB_SAVE);
        QTest::mouseMove(save, save->rect().center());
        QTest::qWait(1000);
        countIdlePaints(
            host, QStringLiteral("... the pointer resting on a %1 push button").arg(QLatin1String(what)));
        host.EndDialog(IDOK);
    });
    host.DoModal();
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString ownTheme = corvelle::FindThemeFile(corvelle::THEME);
    if (argc > 2 && std::string(argv[1]) == "--show") {
        return corvelle::resizeSteps(0, argc > 3 ? QString::fromLocal8Bit(argv[3]) : ownTheme,
                                     std::atoi(argv[2]));
    }
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    if (corvelle::resizeSteps(steps, ownTheme, 0) != 0) {
        return 1;
    }
    corvelle::idlePaints(true);
    corvelle::idlePaints(false);
    return 0;
}
