// The deep reading of a page (findMoviesDeep) against the scanner (ScanPage) on the same page of ordinary
// markup and script, in the same run (also in turns, medians), and the deep reading on pages of 1, 4 and
// 16 MiB: its time per MiB must stay the same as the page grows. Prints the figures after the table.
//
// The ordinary page is built like the real pages of the test data: about a third of its bytes in scripts,
// one script in 20 starting a movie, one tag in 200 embedding one, some hundred distinct movies per MiB.
// A movie-heavy page (a script in four starts a movie, half the bytes are script, five times the movies)
// is measured beside it, since every distinct movie costs a resolution by libcurl.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/InTurns.h"
#include "bench/PassTimes.h"
#include "flash/DeepScanner.h"
#include "flash/FoundFlashSet.h"
#include "flash/HtmlScanner.h"

namespace corvelle {
namespace {

constexpr std::u16string_view PAGE_ADDRESS = u"http://news.example.com/2009/05/index.html";
constexpr size_t MIB = 1024 * 1024;

using bench::Numbers;
using bench::PassTimes;

const char* const WORDS[] = {"the",  "season", "opens", "with", "a",     "match", "report",
                             "from", "city",   "and",   "news", "about", "games", "today"};

std::string words(Numbers& numbers, uint32_t count) {
    std::string text;
    for (; count > 0; --count) {
        text += ' ';
        text += WORDS[numbers.next(std::size(WORDS))];
    }
    return text;
}

struct PageKind {
    uint32_t movieTagOneIn;     // one markup piece in this many embeds a movie
    uint32_t scriptOneIn;       // one piece in this many is a script block
    uint32_t movieScriptOneIn;  // one script in this many starts a movie
    uint32_t distinct;          // how many movies of each form there are
};

constexpr PageKind ORDINARY = {200, 25, 20, 30};
constexpr PageKind MOVIE_HEAVY = {60, 12, 4, 1000};

// Tags and text of a news page.
std::string markupPiece(Numbers& numbers, const PageKind& kind) {
    const std::string n = std::to_string(numbers.next(kind.distinct));
    std::string piece;
    if (numbers.next(kind.movieTagOneIn) == 0) {
        piece = numbers.next(2) == 0
                    ? "<embed src=\"/flash/banner" + n + ".swf\" width=\"468\" height=\"60\">"
                    : "<param name=\"movie\" value=\"../media/intro" + n + ".swf?loop=1\">";
    } else {
        static const char* const TAGS[] = {
            "<div class=\"item\">",        "</div>", "<td align=\"left\">", "<br>", "<p>", "</a>",
            "<span style=\"color:#333\">", "</span>"};
        const std::string page = std::to_string(numbers.next(1000));
        switch (numbers.next(10)) {
            case 0:
                piece = "<a href=\"/news/2009/" + page + ".html\" title=\"" + words(numbers, 3) + "\">";
                break;
            case 1:
                piece = "<img src=\"/img/p" + page + ".jpg\" alt=\"\" width=\"120\" height=\"90\">";
                break;
            default:
                piece = TAGS[numbers.next(std::size(TAGS))];
                break;
        }
    }
    return piece + words(numbers, 2 + numbers.next(6)) + '\n';
}

// A script block of the kind news pages carried: settings, helpers, document.write, and now and then a
// movie started from script.
std::string scriptPiece(Numbers& numbers, const PageKind& kind) {
    const std::string n = std::to_string(numbers.next(1000));
    const std::string movie = std::to_string(numbers.next(kind.distinct));
    std::string script = "<script type=\"text/javascript\">\n// block " + n + "\nvar item" + n + " = \"" +
                         words(numbers, 3) + "\";\nvar base" + n + " = \"/static/" + n + "/\";\n";
    script += "function show" + n +
              "(id) { var el = document.getElementById('box' + id);\n"
              "  if (el.style.display == \"none\") { el.style.display = ''; } else { el.style.display = "
              "\"none\"; } }\n";
    script +=
        "$(\".gallery:first a[rel^='prettyPhoto']\").prettyPhoto({animation_speed: 'normal', slideshow: " +
        n + "});\n";
    script += "var re" + n + " = /\\s+\"/g, half = total / 2; /* counters */ count++;\n";
    script += "document.write('<div class=\"ad\"><a href=\"/ads/' + base" + n +
              " + 'click.html\"><img src=\"' + base" + n + " + 'ad.gif\"></a></div>');\n";
    if (numbers.next(kind.movieScriptOneIn) == 0) {
        switch (numbers.next(3)) {
            case 0:
                script += "swfobject.embedSWF(\"flash/clip" + movie + ".swf\", \"box" + n +
                          "\", \"400\", \"300\", \"9.0.0\", \"expressInstall.swf\", {file: \"videos/v" + n +
                          ".flv\"});\n";
                break;
            case 1:
                script += "var so = new SWFObject(base" + n +
                          " + \"menu.swf\", \"m\", \"760\", \"90\", \"7\");\n"
                          "so.addVariable(\"skin\", \"skins/s" +
                          movie + ".swf\"); so.write(\"menu\");\n";
                break;
            default:
                script +=
                    "AC_FL_RunContent('codebase','http://download.macromedia.com/pub/shockwave/cabs/flash/"
                    "swflash.cab#version=7,0,19,0','width','300','src','top" +
                    movie + "','movie','top" + movie + "');\n";
                break;
        }
    }
    return script + "</script>\n";
}

const std::string& benchPage(size_t size, const PageKind& kind = ORDINARY) {
    static std::map<std::pair<size_t, const PageKind*>, std::string> pages;
    std::string& page = pages[{size, &kind}];
    if (page.empty()) {
        Numbers numbers;
        page.reserve(size + 4096);
        while (page.size() < size) {
            page +=
                numbers.next(kind.scriptOneIn) == 0 ? scriptPiece(numbers, kind) : markupPiece(numbers, kind);
        }
        page.resize(size);
    }
    return page;
}

void BM_ScanPage(benchmark::State& state, const PageKind* kind) {
    const std::string& page = benchPage(static_cast<size_t>(state.range(0)) * MIB, *kind);
    FlashUrlSet found;
    for (auto _ : state) {
        ScanPage(PAGE_ADDRESS, page, found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK_CAPTURE(BM_ScanPage, ordinary, &ORDINARY)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanPage, movie_heavy, &MOVIE_HEAVY)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeepScan(benchmark::State& state, const PageKind* kind) {
    const std::string& page = benchPage(static_cast<size_t>(state.range(0)) * MIB, *kind);
    for (auto _ : state) {
        benchmark::DoNotOptimize(findMoviesDeep(PAGE_ADDRESS, page));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK_CAPTURE(BM_DeepScan, ordinary, &ORDINARY)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeepScan, movie_heavy, &MOVIE_HEAVY)->Arg(1)->Unit(benchmark::kMillisecond);

// The two scans in turns, ten passes each per round, processor time: whatever else the machine runs then
// slows both alike. The medians of the rounds are compared.
void printAlternating(const std::string& page) {
    constexpr int ROUNDS = 61;
    constexpr int PASSES = 10;
    FlashUrlSet found;
    const bench::InTurns turns = bench::medianInTurns(
        ROUNDS, PASSES, [&] { ScanPage(PAGE_ADDRESS, page, found); },
        [&] { benchmark::DoNotOptimize(findMoviesDeep(PAGE_ADDRESS, page)); });
    std::printf("  in turns, medians of %d rounds: ScanPage %6.2f ms, findMoviesDeep %6.2f ms: %5.2f\n",
                ROUNDS, turns.first * 1e3, turns.second * 1e3, turns.ratio());
}

void printPage(const PassTimes& times, const char* name, const PageKind& kind, double target) {
    const std::string& page = benchPage(MIB, kind);
    FlashUrlSet specified;
    ScanPage(PAGE_ADDRESS, page, specified);
    const size_t deep = findMoviesDeep(PAGE_ADDRESS, page).size();
    const size_t extra = findExtraMovies(PAGE_ADDRESS, page, specified.snapshot()).size();
    size_t scriptBytes = 0;
    for (size_t open = page.find("<script"); open != std::string::npos;
         open = page.find("<script", open + 1)) {
        scriptBytes += std::min(page.find("</script>", open), page.size()) - open;
    }
    const double scan = times.seconds(std::string("BM_ScanPage/") + name + "/1");
    const double deep1 = times.seconds(std::string("BM_DeepScan/") + name + "/1");
    std::printf(
        "\n%s page of 1 MiB: %.0f%% script, %zu movies in the scanner's list, %zu deep finds, %zu extra\n",
        name, 100.0 * static_cast<double>(scriptBytes) / static_cast<double>(page.size()), specified.size(),
        deep, extra);
    if (scan > 0 && deep1 > 0) {
        std::printf(
            "  ScanPage %6.2f ms, findMoviesDeep %6.2f ms: deep / ScanPage %5.2f (target at most %.1f)\n",
            scan * 1e3, deep1 * 1e3, deep1 / scan, target);
        printAlternating(page);
    }
}

void printSummary(const PassTimes& times) {
    printPage(times, "ordinary", ORDINARY, 1.5);
    printPage(times, "movie_heavy", MOVIE_HEAVY, 2);
    std::printf("\nfindMoviesDeep on ordinary pages, processor time:\n");
    for (const int mebibytes : {1, 4, 16}) {
        const double seconds = times.seconds("BM_DeepScan/ordinary/" + std::to_string(mebibytes));
        if (seconds > 0) {
            std::printf("  %2d MiB: %8.2f ms, %6.2f ms per MiB\n", mebibytes, seconds * 1e3,
                        seconds * 1e3 / mebibytes);
        }
    }
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    return corvelle::bench::runBenchmarks(argc, argv, corvelle::printSummary);
}
