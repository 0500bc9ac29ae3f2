// ScanPage over a 1 MiB page of ordinary markup, against a bare pass that only finds every "<" and ">"
// with memchr over the same buffer. Prints both throughputs, their ratio, and how many allocations one
// scan makes (a replaced global operator new counts them): with no candidates on the page there must be
// none at all, whatever the number of tags.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/PassTimes.h"
#include "flash/FindFlash.h"
#include "flash/HtmlScanner.h"

namespace {

size_t g_allocations = 0;

}  // namespace

// GCC takes free() in a replaced operator delete for a mismatch with new; here both sides are ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace corvelle {
namespace {

constexpr std::u16string_view PAGE_ADDRESS = u"http://news.example.com/2009/05/index.html";

using bench::Numbers;
using bench::PassTimes;

// Tags and text of an ordinary news page: one tag every 40 bytes or so, and (when asked for) a movie
// reference in about one tag of 60, in the forms pages use.
std::string markupPiece(Numbers& numbers, bool withMovies) {
    static const char* const WORDS[] = {"the",   "season", "opens", "with",  "a",
                                        "match", "report", "from",  "city",  "and",
                                        "news",  "about",  "games", "today", "players"};
    std::string piece;
    const uint32_t n = numbers.next(1000);
    if (withMovies && numbers.next(60) == 0) {
        switch (numbers.next(3)) {
            case 0:
                piece = "<embed src=\"/flash/banner" + std::to_string(n) +
                        ".swf\" width=\"468\" height=\"60\" type=\"application/x-shockwave-flash\">";
                break;
            case 1:
                piece = "<param name=\"movie\" value=\"../media/intro" + std::to_string(n % 50) +
                        ".swf?loop=1\">";
                break;
            default:
                piece = "<a href=\"games/play" + std::to_string(n % 20) + ".swf\">";
                break;
        }
    } else {
        switch (numbers.next(8)) {
            case 0:
                piece = "<a href=\"/news/2009/" + std::to_string(n) + ".html\">";
                break;
            case 1:
                piece = "</a>";
                break;
            case 2:
                piece = "<div class=\"item\">";
                break;
            case 3:
                piece = "</div>";
                break;
            case 4:
                piece = "<img src=\"/img/p" + std::to_string(n) + ".jpg\" alt=\"\">";
                break;
            case 5:
                piece = "<td align=\"left\">";
                break;
            case 6:
                piece = "<br>";
                break;
            default:
                piece = "<p>";
                break;
        }
    }
    for (uint32_t words = 2 + numbers.next(4); words > 0; --words) {
        piece += ' ';
        piece += WORDS[numbers.next(std::size(WORDS))];
    }
    return piece + '\n';
}

// Fills a job's buffer to the last byte with a page and its terminator.
void fillPage(CFindFlash& finder, bool withMovies) {
    Numbers numbers;
    char* buffer = finder.buffer();
    size_t length = 0;
    for (std::string piece = markupPiece(numbers, withMovies); length + piece.size() < PAGE_BUFFER_SIZE;
         piece = markupPiece(numbers, withMovies)) {
        std::memcpy(buffer + length, piece.data(), piece.size());
        length += piece.size();
    }
    std::memset(buffer + length, ' ', PAGE_BUFFER_SIZE - 1 - length);
    buffer[PAGE_BUFFER_SIZE - 1] = '\0';
}

size_t barePass(std::string_view page) {
    const char* at = page.data();
    const char* const end = page.data() + page.size();
    size_t tags = 0;
    for (;;) {
        const auto* open = static_cast<const char*>(std::memchr(at, '<', end - at));
        if (open == nullptr) {
            break;
        }
        const auto* close = static_cast<const char*>(std::memchr(open + 1, '>', end - open - 1));
        if (close == nullptr) {
            break;
        }
        ++tags;
        at = close;
    }
    return tags;
}

const CFindFlash& benchPage() {
    static const CFindFlash* const page = [] {
        auto* finder = new CFindFlash;
        fillPage(*finder, true);
        return finder;
    }();
    return *page;
}

void BM_BarePass(benchmark::State& state) {
    const std::string_view page = benchPage().pageText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(barePass(page));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMicrosecond);

void BM_ScanPage(benchmark::State& state) {
    const std::string_view page = benchPage().pageText();
    FlashUrlSet found;
    for (auto _ : state) {
        ScanPage(PAGE_ADDRESS, page, found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ScanPage)->Unit(benchmark::kMicrosecond);

size_t allocationsOfOneScan(const CFindFlash& page, FlashUrlSet& found) {
    const size_t before = g_allocations;
    ScanPage(PAGE_ADDRESS, page.pageText(), found);
    return g_allocations - before;
}

void printSummary(const PassTimes& times) {
    const CFindFlash& page = benchPage();
    const std::string_view text = page.pageText();
    const double mebibytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    size_t tags = 0, candidates = 0;
    size_t position = 0;
    do {
        const std::string_view tag = NextTagText(text, position);
        tags += position == std::string_view::npos ? 0 : 1;
        candidates += tag.size() >= MIN_CANDIDATE_LENGTH && tag.find(".swf") != std::string_view::npos;
    } while (position != std::string_view::npos);

    FlashUrlSet found;
    const size_t allocations = allocationsOfOneScan(page, found);
    CFindFlash plain;
    fillPage(plain, false);
    FlashUrlSet none;
    const size_t plainAllocations = allocationsOfOneScan(plain, none);

    const double bare = times.seconds("BM_BarePass");
    const double scan = times.seconds("BM_ScanPage");
    if (bare <= 0 || scan <= 0) {
        return;  // a filter left one of the two out
    }
    std::printf("\npage: %zu bytes, %zu tags (one per %.0f bytes), %zu candidates, %zu movies found\n",
                text.size(), tags, static_cast<double>(text.size()) / static_cast<double>(tags), candidates,
                found.size());
    std::printf("bare pass (memchr for \"<\" and \">\"): %8.1f MiB/s\n", mebibytes / bare);
    std::printf("ScanPage:                           %8.1f MiB/s\n", mebibytes / scan);
    std::printf("ratio ScanPage / bare pass:         %8.2f (target at least 0.33)\n", bare / scan);
    std::printf(
        "allocations per scan: %zu with candidates (%.0f per MiB, %.1f per candidate); "
        "%zu for the same markup without candidates (%zu tags)\n",
        allocations, static_cast<double>(allocations) / mebibytes,
        candidates ? static_cast<double>(allocations) / static_cast<double>(candidates) : 0.0,
        plainAllocations, barePass(plain.pageText()));
}

}  // namespace
}  // namespace corvelle

// Our own main, in place of the library's, to print the comparison after the table.
int main(int argc, char** argv) {
    return corvelle::bench::runBenchmarks(argc, argv, corvelle::printSummary);
}
