// The skin engine's two costs that grow with the window and the theme:
//  - CreateRegionFromBitmap on a composed title bar (1920 x 32 and 3840 x 64: a gradient with rounded top
//    corners and a few cut-outs in the key colour), against a bare pass over the same pixels that only
//    compares each with the key. Prints both throughputs, their ratio (target at least 0.5), also measured
//    in turns (medians), and the heap allocations of one call (every malloc of the process is counted,
//    Qt's included). On a checkerboard, the worst case, 3840 x 64 must take four times what 1920 x 32
//    takes: the time grows with the pixels.
//  - Loading a theme of ten images (LoadTheme and LoadButtonSkin, as the host does at start), with how
//    often each file is opened while it loads.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/InTurns.h"
#include "bench/PassTimes.h"
#include "skin/BitmapRegion.h"
#include "skin/ButtonSkin.h"
#include "skin/SkinFrame.h"
#include "tests/support/FileOpenings.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// Every heap allocation of the process goes through these (Qt's containers use malloc, not operator new).
// A sanitizer build has its own allocator, which these would bypass; it counts nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool COUNTING_ALLOCATIONS = false;
#else
constexpr bool COUNTING_ALLOCATIONS = true;
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
void free(void* block) noexcept {
    __libc_free(block);
}
}
#endif

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// A vertical gradient with some texture, never the key colour.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgb(40 + y * 120 / height, 70 + (x * 7 + y) % 40, 140 + x % 3);
        }
    }
    return image;
}

// A title bar as a theme composes it: the gradient with the two top corners rounded off, a hole for the
// icon and three notches between the caption buttons cut out with the key colour.
QImage composeTitleBar(int width, int height) {
    QImage bar = gradient(width, height);
    const QColor key = toQColor(MAGENTA);
    QPainter painter(&bar);
    painter.setPen(Qt::NoPen);
    const int radius = height / 3;
    for (int y = 0; y < radius; ++y) {
        for (int x = 0; x < radius; ++x) {
            const int dx = radius - x;
            const int dy = radius - y;
            if (dx * dx + dy * dy > radius * radius) {
                bar.setPixel(x, y, key.rgb());
                bar.setPixel(width - 1 - x, y, key.rgb());
            }
        }
    }
    painter.setBrush(key);
    painter.drawEllipse(QRect(radius, height / 4, height / 2, height / 2));
    const int buttonWidth = height * 3 / 2;
    for (int notch = 1; notch <= 3; ++notch) {
        painter.drawRect(QRect(width - radius - notch * buttonWidth, 0, height / 10 + 1, height * 2 / 3));
    }
    return bar;
}

const QImage& titleBar(int width, int height) {
    static std::map<std::pair<int, int>, QImage> bars;
    auto found = bars.find({width, height});
    if (found == bars.end()) {
        found = bars.emplace(std::make_pair(width, height), composeTitleBar(width, height)).first;
    }
    return found->second;
}

std::size_t barePass(const QImage& image, std::uint32_t key) {
    std::size_t keys = 0;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            keys += (row[x] & 0x00FFFFFFu) == key;
        }
    }
    return keys;
}

void BM_BarePass(benchmark::State& state) {
    const QImage& bar = titleBar(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(barePass(bar, PackRegionKey(MAGENTA)));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bar.width() * bar.height());
}
BENCHMARK(BM_BarePass)->Args({1920, 32})->Args({3840, 64})->Unit(benchmark::kMicrosecond);

void BM_CreateRegionFromBitmap(benchmark::State& state) {
    const QImage& bar = titleBar(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CreateRegionFromBitmap(bar, MAGENTA));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bar.width() * bar.height());
}
BENCHMARK(BM_CreateRegionFromBitmap)->Args({1920, 32})->Args({3840, 64})->Unit(benchmark::kMicrosecond);

// The worst a theme can do: every other pixel the key, so every opaque pixel is a run of its own.
const QImage& checkerboard(int width, int height) {
    static std::map<std::pair<int, int>, QImage> boards;
    auto found = boards.find({width, height});
    if (found == boards.end()) {
        QImage board(width, height, QImage::Format_RGB32);
        for (int y = 0; y < board.height(); ++y) {
            for (int x = 0; x < board.width(); ++x) {
                board.setPixel(x, y, (x + y) % 2 == 0 ? pixelOf(MAGENTA) : qRgb(1, 2, 3));
            }
        }
        found = boards.emplace(std::make_pair(width, height), board).first;
    }
    return found->second;
}

void BM_CreateRegionFromBitmapCheckerboard(benchmark::State& state) {
    const QImage& board = checkerboard(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CreateRegionFromBitmap(board, MAGENTA));
    }
}
BENCHMARK(BM_CreateRegionFromBitmapCheckerboard)
    ->Args({1920, 32})
    ->Args({3840, 64})
    ->Unit(benchmark::kMillisecond);

// A theme of ten images in a folder of its own, as the host's theme lies beside the program.
class TenImageTheme {
public:
    TenImageTheme() {
        char pattern[] = "/tmp/corvelle-skin-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        const std::map<std::string, QSize> images = {{"dialog.bmp", {400, 300}}, {"top.bmp", {200, 64}},
                                                     {"left.bmp", {8, 200}},     {"right.bmp", {8, 200}},
                                                     {"bottom.bmp", {200, 8}},   {"close.bmp", {78, 22}},
                                                     {"max.bmp", {78, 22}},      {"restore.bmp", {78, 22}},
                                                     {"min.bmp", {78, 22}},      {"face.bmp", {300, 24}}};
        for (const auto& [name, size] : images) {
            gradient(size.width(), size.height()).save(QString::fromStdString((m_folder / name).string()));
        }
        std::ofstream(m_folder / "theme.ini") << R"([Personality]
DialogBmp=dialog.bmp
Top=top.bmp
Left=left.bmp
Right=right.bmp
Bottom=bottom.bmp
TopTopHeight=40
TopBotHeight=40
LeftTopHeight=20
LeftBotHeight=20
RightTopHeight=20
RightBotHeight=20
BottomTopHeight=10
BottomBotHeight=10
ButtonCount=4
ButtonImgCount=3
TextShift=30
TextShiftVert=4
UsesTran=1
[Button0]
ButtonImage=close.bmp
Action=0
XCoord=32
YCoord=5
[Button1]
ButtonImage=max.bmp
Action=1
XCoord=60
YCoord=5
[Button2]
ButtonImage=restore.bmp
Action=1
XCoord=60
YCoord=5
[Button3]
ButtonImage=min.bmp
Action=2
XCoord=88
YCoord=5
[Colours]
TitleText=255 255 255
InactiveTitleText=200 200 200
TransColor=255 0 255
BarColor=207 207 207
MenuColor=207 207 207
ButtonFace=240 240 240
ButtonText=0 0 0
ButtonHilight=250 250 250
ButtonFocus=230 230 230
[Buttons]
Bitmap=face.bmp
TopHeight=6
BottomHeight=6
LeftWidth=6
RightWidth=6
Trans=1
)";
    }
    ~TenImageTheme() { fs::remove_all(m_folder); }
    TenImageTheme(const TenImageTheme&) = delete;
    TenImageTheme& operator=(const TenImageTheme&) = delete;

    const fs::path& folder() const { return m_folder; }
    QString themePath() const { return QString::fromStdString((m_folder / "theme.ini").string()); }

private:
    fs::path m_folder;
};

const TenImageTheme& benchTheme() {
    static const TenImageTheme theme;
    return theme;
}

void BM_LoadThemeOfTenImages(benchmark::State& state) {
    const QString path = benchTheme().themePath();
    for (auto _ : state) {
        CSkinFrame frame;
        ButtonSkin buttons;
        const bool loaded = frame.LoadTheme(path) && buttons.LoadButtonSkin(path);
        if (!loaded) {
            state.SkipWithError("the theme did not load");
            break;
        }
    }
}
BENCHMARK(BM_LoadThemeOfTenImages)->Unit(benchmark::kMillisecond);

// How often each file of the folder is opened while run runs.
template <class Run>
std::map<std::string, int> openings(const fs::path& folder, Run run) {
    const test::FileOpenings opened(folder);
    run();
    return opened.counts();
}

void printRegionSummary(const bench::PassTimes& times, int width, int height) {
    const std::string size = "/" + std::to_string(width) + "/" + std::to_string(height);
    const double bare = times.seconds("BM_BarePass" + size);
    const double region = times.seconds("BM_CreateRegionFromBitmap" + size);
    if (bare <= 0 || region <= 0) {
        return;
    }
    const QImage& bar = titleBar(width, height);
    const double pixels = static_cast<double>(bar.width()) * bar.height();
    const std::size_t keys = barePass(bar, PackRegionKey(MAGENTA));
    const std::size_t before = g_allocations.load();
    const BitmapRegion made = CreateRegionFromBitmap(bar, MAGENTA);
    const std::size_t allocations = g_allocations.load() - before;
    std::printf("\ntitle bar %d x %d: %.1f%% key pixels, %d rectangles\n", width, height,
                100.0 * static_cast<double>(keys) / pixels, made.region.rectCount());
    std::printf("bare pass (compare each pixel with the key): %8.0f Mpixel/s\n", pixels / bare / 1e6);
    std::printf("CreateRegionFromBitmap:                      %8.0f Mpixel/s\n", pixels / region / 1e6);
    std::printf("ratio CreateRegionFromBitmap / bare pass:    %8.2f (target at least 0.5)\n", bare / region);
    const bench::InTurns turns = bench::medianInTurns(
        101, 20, [&] { benchmark::DoNotOptimize(barePass(bar, PackRegionKey(MAGENTA))); },
        [&] { benchmark::DoNotOptimize(CreateRegionFromBitmap(bar, MAGENTA)); });
    std::printf(
        "in turns, medians of 101 rounds: bare pass %.1f us, CreateRegionFromBitmap %.1f us: "
        "ratio %.2f\n",
        turns.first * 1e6, turns.second * 1e6, turns.first / turns.second);
    if (COUNTING_ALLOCATIONS) {
        std::printf("heap allocations per call: %zu\n", allocations);
    }
}

// The worst case must grow with the pixels, not faster: four times the pixels, four times the time.
void printCheckerboardSummary() {
    const QImage& small = checkerboard(1920, 32);
    const QImage& large = checkerboard(3840, 64);
    const bench::InTurns turns = bench::medianInTurns(
        31, 5, [&] { benchmark::DoNotOptimize(CreateRegionFromBitmap(small, MAGENTA)); },
        [&] { benchmark::DoNotOptimize(CreateRegionFromBitmap(large, MAGENTA)); });
    std::printf(
        "\ncheckerboard, in turns, medians of 31 rounds: 1920 x 32 %.2f ms, 3840 x 64 %.2f ms: "
        "4 times the pixels take %.2f times the time (linear: 4)\n",
        turns.first * 1e3, turns.second * 1e3, turns.ratio());
}

void printThemeSummary(const bench::PassTimes& times) {
    const double seconds = times.seconds("BM_LoadThemeOfTenImages");
    if (seconds <= 0) {
        return;
    }
    const TenImageTheme& theme = benchTheme();
    const QString path = theme.themePath();
    CSkinFrame frame;
    ButtonSkin buttons;
    const auto frameOpenings = openings(theme.folder(), [&] { frame.LoadTheme(path); });
    const auto buttonOpenings = openings(theme.folder(), [&] { buttons.LoadButtonSkin(path); });
    std::printf("\ntheme of ten images: LoadTheme and LoadButtonSkin together %.2f ms\n", seconds * 1e3);
    std::printf("theme.ini opened %d time(s) by LoadTheme, %d by LoadButtonSkin; images opened:",
                frameOpenings.count("theme.ini") ? frameOpenings.at("theme.ini") : 0,
                buttonOpenings.count("theme.ini") ? buttonOpenings.at("theme.ini") : 0);
    for (const auto* opened : {&frameOpenings, &buttonOpenings}) {
        for (const auto& [name, count] : *opened) {
            if (name != "theme.ini") {
                std::printf(" %s %d", name.c_str(), count);
            }
        }
    }
    std::printf("\n");
}

}  // namespace
}  // namespace corvelle

// Our own main, in place of the library's, to print the comparison after the table.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QGuiApplication application(argc, argv);
    corvelle::bench::PassTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    corvelle::printRegionSummary(times, 1920, 32);
    corvelle::printRegionSummary(times, 3840, 64);
    corvelle::printCheckerboardSummary();
    corvelle::printThemeSummary(times);
    benchmark::Shutdown();
    return 0;
}
