// Finding the names in a large compressed movie (tens of MiB of bitmap-like data in many tags, a few names
// in scripts among them), against a bare decompression of the same bytes into a buffer that is thrown away:
// zlib for a "CWS" movie, LZMA for a "ZWS" one. The reading must decompress every byte too, so the bare
// pass is what it cannot beat; the target is at most 1.5 times its time. Prints both and their ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include "bench/PassTimes.h"
#include "movie/MovieReader.h"
#include "tests/movie/MovieBuilder.h"

namespace corvelle {
namespace {

using bench::Numbers;
using bench::PassTimes;
using test::MovieKind;

constexpr size_t ZLIB_MOVIE_SIZE = 48u << 20;
constexpr size_t LZMA_MOVIE_SIZE = 16u << 20;
constexpr size_t BITMAP_TAG_SIZE = 200000;
constexpr uint16_t DEFINE_BITS_LOSSLESS2 = 36;

// Pixels in runs, as drawings hold them: they compress about as real bitmaps do.
std::string bitmapBytes(Numbers& numbers, size_t size) {
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const char pixel = static_cast<char>(numbers.next(256));
        bytes.append(std::min<size_t>(1 + numbers.next(6), size - bytes.size()), pixel);
    }
    return bytes;
}

// The tags: bitmaps, and after every fiftieth a script naming a level and its data.
std::string movieTags(size_t size) {
    Numbers numbers;
    std::string tags;
    for (int n = 0; tags.size() < size; ++n) {
        tags += test::swfTag(DEFINE_BITS_LOSSLESS2, bitmapBytes(numbers, BITMAP_TAG_SIZE), true);
        if (n % 50 == 0) {
            const std::string level = "levels/level" + std::to_string(n / 50) + ".swf";
            tags += test::doAction(test::pushStrings({level, "trace text, not a file", "data/level.xml"}));
        }
    }
    return tags;
}

const std::string& benchMovie(MovieKind kind) {
    static const std::string zlib = test::swfMovie(movieTags(ZLIB_MOVIE_SIZE), MovieKind::Zlib, 10, 0, 6);
    static const std::string lzma = test::swfMovie(movieTags(LZMA_MOVIE_SIZE), MovieKind::Lzma, 10, 0, 1);
    return kind == MovieKind::Zlib ? zlib : lzma;
}

uint64_t bareInflate(const std::string& movie) {
    static std::vector<unsigned char> window(256 * 1024);
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(movie.data() + 8));
    stream.avail_in = static_cast<uInt>(movie.size() - 8);
    uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = window.data();
        stream.avail_out = static_cast<uInt>(window.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += window.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    return total;
}

uint64_t bareLzma(const std::string& movie) {
    static std::vector<uint8_t> window(256 * 1024);
    // The decoder's own header: the movie's five properties and an unknown size.
    std::string input = movie.substr(12, 5) + std::string(8, '\xff') + movie.substr(17);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) {
        return 0;
    }
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    uint64_t total = 0;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
        stream.next_out = window.data();
        stream.avail_out = window.size();
        status = lzma_code(&stream, LZMA_FINISH);
        total += window.size() - stream.avail_out;
    }
    lzma_end(&stream);
    return total;
}

void BM_BareInflate(benchmark::State& state) {
    const std::string& movie = benchMovie(MovieKind::Zlib);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareInflate(movie));
    }
}
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FindNamesZlib(benchmark::State& state) {
    const std::string& movie = benchMovie(MovieKind::Zlib);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMovieNames(movie));
    }
}
BENCHMARK(BM_FindNamesZlib)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_BareLzma(benchmark::State& state) {
    const std::string& movie = benchMovie(MovieKind::Lzma);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareLzma(movie));
    }
}
BENCHMARK(BM_BareLzma)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FindNamesLzma(benchmark::State& state) {
    const std::string& movie = benchMovie(MovieKind::Lzma);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMovieNames(movie));
    }
}
BENCHMARK(BM_FindNamesLzma)->Unit(benchmark::kMillisecond)->MinTime(2);

// Each benchmark runs for at least this long, so that a pass of half a second is taken a few times.
constexpr const char* MIN_TIME = "/min_time:2.000";

void printPair(const PassTimes& times, const char* what, MovieKind kind, const char* bare, const char* find) {
    const double bareSeconds = times.seconds(std::string(bare) + MIN_TIME);
    const double findSeconds = times.seconds(std::string(find) + MIN_TIME);
    if (bareSeconds <= 0 || findSeconds <= 0) {
        return;  // a filter left one of the two out
    }
    const std::string& movie = benchMovie(kind);
    const Result<MovieNames> names = readMovieNames(movie);
    const uint64_t uncompressed = kind == MovieKind::Zlib ? bareInflate(movie) : bareLzma(movie);
    const double mebibytes = static_cast<double>(uncompressed) / (1024.0 * 1024.0);
    std::printf("\n%s movie: %.1f MiB compressed, %.1f MiB uncompressed, %zu names found (%s)\n", what,
                static_cast<double>(movie.size()) / (1024.0 * 1024.0), mebibytes, names.value.names.size(),
                names.ok() ? "read to its end" : names.reason.c_str());
    std::printf("bare decompression: %8.1f ms  (%.0f MiB/s)\n", bareSeconds * 1000, mebibytes / bareSeconds);
    std::printf("finding its names:  %8.1f ms  (%.0f MiB/s)\n", findSeconds * 1000, mebibytes / findSeconds);
    std::printf("ratio finding / bare: %.2f (target at most 1.5)\n", findSeconds / bareSeconds);
}

void printSummary(const PassTimes& times) {
    printPair(times, "zlib (CWS)", MovieKind::Zlib, "BM_BareInflate", "BM_FindNamesZlib");
    printPair(times, "LZMA (ZWS)", MovieKind::Lzma, "BM_BareLzma", "BM_FindNamesLzma");
}

}  // namespace
}  // namespace corvelle

// Our own main, in place of the library's, to print the comparison after the table.
int main(int argc, char** argv) {
    return corvelle::bench::runBenchmarks(argc, argv, corvelle::printSummary);
}
