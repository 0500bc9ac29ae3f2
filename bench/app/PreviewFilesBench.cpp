// The preview of a movie whose first frame loads ten small files, next to the same movie without them, both
// from a web server on loopback: the time from pointing the preview at the movie until its first frame is on
// the screen (the centre of the view turns the stage's colour), the median of several rounds taken in
// turns, and when the ten files had all been served. The loaded files must cost the first frame at most
// 1.3 times the time of the bare movie.
//
//   preview_files_bench [rounds]     (7 by default; QT_QPA_PLATFORM=offscreen unless a display is set)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWebEngineView>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"
#include "app/WebEngineStart.h"
#include "res/ResourceIds.h"
#include "tests/movie/MovieBuilder.h"
#include "tests/support/LoopbackServer.h"

namespace corvelle {
namespace {

constexpr int LOADED_FILES = 10;
constexpr int WAIT_MS = 60000;

// A red stage; with files, its first frame loads ten small movies into levels 1 to 10.
std::string parentMovie(bool withFiles) {
    std::string actions;
    for (int level = 1; withFiles && level <= LOADED_FILES; ++level) {
        actions +=
            test::getUrl("parts/file" + std::to_string(level) + ".swf", "_level" + std::to_string(level));
    }
    return test::stageMovie(400, 400, 0xff0000, withFiles ? test::doAction(actions) : std::string());
}

// A small movie that draws nothing: 2 KiB of a tag the player skips.
std::string smallFile() {
    return test::stageMovie(400, 400, 0xff0000, test::swfTag(77, std::string(2048, ' '), true));
}

bool showsRed(QWidget* view) {
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    using namespace corvelle;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    prepareWebEngine();
    QApplication app(argc, argv);

    std::atomic<int> served = 0;
    QElapsedTimer clock;
    std::atomic<qint64> lastServedMs = 0;
    test::LoopbackServer server;
    server.http().Get("/bare/movie.swf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(parentMovie(false), "application/x-shockwave-flash");
    });
    server.http().Get("/with/movie.swf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(parentMovie(true), "application/x-shockwave-flash");
    });
    server.http().Get(R"(/with/parts/file\d+\.swf)",
                      [&](const httplib::Request&, httplib::Response& response) {
                          response.set_content(smallFile(), "application/x-shockwave-flash");
                          ++served;
                          lastServedMs = clock.elapsed();
                      });
    server.http().set_keep_alive_timeout(1);
    server.start();

    CPageDlg page{IDD_WEB_FLASH};
    page.Create(IDD_WEB_FLASH, nullptr);
    page.show();
    CPreviewCtrl preview;
    preview.CreateOverPlaceholder(IDC_PREVIEW, &page);
    if (!QTest::qWaitFor([&] { return preview.GetWindow() != nullptr; }, WAIT_MS)) {
        std::fprintf(stderr, "the preview never came\n");
        return 1;
    }
    QWebEngineView* view = preview.GetWindow();

    // Between rounds the preview shows the start page again, so each round starts the player anew.
    const auto firstFrameMs = [&](const std::string& path, bool withFiles) -> double {
        preview.LoadFromResource(IDR_HTML_START);
        if (!QTest::qWaitFor([&] { return !showsRed(view) && view->url().host() == QStringLiteral("res"); },
                             WAIT_MS)) {
            std::fprintf(stderr, "the start page never came back\n");
            std::exit(1);
        }
        QTest::qWait(200);
        served = 0;
        clock.start();
        preview.Navigate(QString::fromStdString(server.url(path)));
        if (!QTest::qWaitFor([&] { return showsRed(view); }, WAIT_MS)) {
            std::fprintf(stderr, "%s never showed its first frame\n", path.c_str());
            std::exit(1);
        }
        const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (withFiles && !QTest::qWaitFor([&] { return served.load() == LOADED_FILES; }, WAIT_MS)) {
            std::fprintf(stderr, "only %d of the %d files were served\n", served.load(), LOADED_FILES);
            std::exit(1);
        }
        return shown;
    };

    firstFrameMs("/bare/movie.swf", false);  // the engine and the player warm up
    std::vector<double> bare;
    std::vector<double> with;
    std::vector<double> allServed;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(firstFrameMs("/bare/movie.swf", false));
        with.push_back(firstFrameMs("/with/movie.swf", true));
        allServed.push_back(static_cast<double>(lastServedMs.load()));
    }
    const double bareMs = median(bare);
    const double withMs = median(with);
    std::printf("first frame of the preview, median of %d rounds on loopback:\n", rounds);
    std::printf("  movie alone:                      %8.1f ms\n", bareMs);
    std::printf("  movie that loads %d small files:  %8.1f ms  (%.2fx; the target is at most 1.30x)\n",
                LOADED_FILES, withMs, withMs / bareMs);
    std::printf("  the %d files all served after:    %8.1f ms\n", LOADED_FILES, median(allServed));
    return withMs <= 1.3 * bareMs ? 0 : 2;
}
