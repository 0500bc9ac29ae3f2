// cache_entries_bench: the cache walk over a folder where browser cache entries lie among the other files.
//
// Builds a cache folder of 100,000 files: the 80,000 of bench/make-cache-tree.py (2,000 folders, 16,000
// "*.swf" files among them) and 20,000 entries of Chromium's simple cache and Firefox's cache2 in their own
// folders, 2,000 of them movies, the others pages, scripts and images, many gzip or brotli coded, as
// browsers store them. A twin folder holds the same files without the entries. In the same run it times,
// alternately, the walk of the whole folder against a bare loop that opens each entry and reads its first 64
// bytes plus the walk of the twin, that is, of the rest. Prints the medians and the ratio.
//
//   cache_entries_bench [REPS] [--keep DIR]
// REPS defaults to 9. With --keep the trees are built in DIR and left there, and a later run with the same
// DIR times them again without building them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cache/CacheScanner.h"
#include "cache/FlashFileRows.h"
#include "flash/SwfHeader.h"
#include "tests/cache/CacheEntryBuilders.h"

namespace corvelle::bench {
namespace {

namespace fs = std::filesystem;

constexpr int ENTRIES = 20000;
constexpr int MOVIE_EVERY = 10;  // 2,000 movies
constexpr int CACHE_FOLDERS_PER_BROWSER = 2;

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> realMovies() {
    std::vector<std::string> movies;
    const fs::path folder = fs::path(CORVELLE_SOURCE_DIR) / ".." / "shared" / "testdata" / "movies";
    std::error_code error;
    for (const auto& file : fs::directory_iterator(folder, error)) {
        std::ifstream in(file.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto header = readSwfHeader(bytes);
        if (header && isSaneSwfHeader(*header, bytes.size())) {
            movies.push_back(std::move(bytes));
        }
    }
    std::sort(movies.begin(), movies.end());
    if (movies.empty()) {
        for (size_t size = 1000; size <= 40000; size += 3900) {
            movies.push_back(test::fwsMovie(size));
        }
    }
    return movies;
}

struct Coded {
    std::string body;
    std::string encoding;  // "" for none
};

Coded coded(std::string body, int kind) {
    switch (kind) {
        case 0:
            return {test::gzipped(body), "gzip"};
        case 1:
            return {test::brotliCompressed(body), "br"};
        default:
            return {std::move(body), ""};
    }
}

// What a cache holds besides the movies, in about the shares the web has them: images, half of all, stored
// as they came, and pages, scripts and style sheets, which servers mostly send gzip or brotli coded.
Coded otherEntry(int i) {
    const int kind = i / MOVIE_EVERY % 10;  // 0-1 gzip, 2-3 brotli, 4 as it is, 5-9 images
    static const char* const TEXT_STARTS[] = {"<!doctype html><html><head>",
                                              "(function(){var a=", "body{margin:0}"};
    static const char* const IMAGE_STARTS[] = {"\x89PNG\r\n\x1a\n", "GIF89a", "\xff\xd8\xff\xe0",
                                               "RIFF\x10\x20\x00\x00WEBP"};
    const bool image = kind >= 5;
    const size_t size =
        image ? 1000 + static_cast<size_t>(i) * 7919 % 60000 : 200 + static_cast<size_t>(i) * 7919 % 20000;
    std::string body = image ? IMAGE_STARTS[i % 4] : TEXT_STARTS[i % 3];
    while (body.size() < size) {
        body += " item" + std::to_string(i) + " value" + std::to_string(body.size() % 977) + ";";
    }
    body.resize(size);
    return image ? Coded{std::move(body), ""} : coded(std::move(body), kind / 2);
}

std::string hexName(uint64_t value, size_t digits) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string name(digits, '0');
    for (size_t i = 0; i < digits; ++i) {
        value = value * 6364136223846793005ull + 1442695040888963407ull;
        name[i] = DIGITS[value >> 60];
    }
    return name;
}

std::string chromiumFolder(const fs::path& root, int which) {
    return (root / "chromium" / ("Profile " + std::to_string(which)) / "Cache" / "Cache_Data").string();
}

std::string firefoxFolder(const fs::path& root, int which) {
    return (root / "mozilla" / "firefox" / ("p" + std::to_string(which) + ".default") / "cache2" / "entries")
        .string();
}

// The cache folders with their index files, in both trees; the entries in the whole one only. Returns the
// entries' paths.
std::vector<std::string> addBrowserCaches(const fs::path& whole, const fs::path& rest) {
    for (const fs::path& root : {whole, rest}) {
        for (int which = 0; which < CACHE_FOLDERS_PER_BROWSER; ++which) {
            write(fs::path(chromiumFolder(root, which)) / "index", std::string(24, '\0'));
            write(fs::path(chromiumFolder(root, which)) / "index-dir" / "the-real-index",
                  std::string(64, '\0'));
            fs::create_directories(firefoxFolder(root, which));
        }
    }
    const std::vector<std::string> movies = realMovies();
    std::vector<std::string> paths;
    for (int i = 0; i < ENTRIES; ++i) {
        const bool movie = i % MOVIE_EVERY == 0;
        const Coded body =
            movie ? coded(movies[static_cast<size_t>(i / MOVIE_EVERY) % movies.size()], i / 10 % 4)
                  : otherEntry(i);
        const std::string url = movie ? "https://games" + std::to_string(i % 40) + ".example/swf/game" +
                                            std::to_string(i) + ".swf"
                                      : "https://site" + std::to_string(i % 50) + ".example/assets/file" +
                                            std::to_string(i) + ".js?v=" + std::to_string(i % 7);
        const int which = i / 2 % CACHE_FOLDERS_PER_BROWSER;
        std::vector<std::string> lines{"HTTP/1.1 200 OK", "Content-Type: application/octet-stream",
                                       "Content-Length: " + std::to_string(body.body.size())};
        if (!body.encoding.empty()) {
            lines.push_back("Content-Encoding: " + body.encoding);
        }
        std::string path;
        if (i % 2 == 0) {
            test::SimpleCacheParts parts;
            parts.key = "1/0/_dk_https://site.example https://site.example " + url;
            parts.body = body.body;
            parts.head = test::simpleCacheHead(lines);
            path = chromiumFolder(whole, which) + "/" + hexName(static_cast<uint64_t>(i), 16) + "_0";
            write(path, test::simpleCacheEntry(parts));
        } else {
            test::Cache2Parts parts;
            parts.key = "O^partitionKey=%28https%2Csite.example%29,a,:" + url;
            parts.body = body.body;
            parts.head.clear();
            for (const std::string& line : lines) {
                parts.head += line + "\r\n";
            }
            std::string name = hexName(static_cast<uint64_t>(i), 40);
            std::transform(name.begin(), name.end(), name.begin(), [](char c) {
                return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
            });
            path = firefoxFolder(whole, which) + "/" + name;
            write(path, test::cache2Entry(parts));
        }
        paths.push_back(path);
    }
    return paths;
}

size_t walk(const fs::path& root) {
    FlashFileRows rows;
    ScanCacheFolder(root.string() + "/", rows);
    return rows.rowCount();
}

size_t openAndRead(const std::vector<std::string>& paths) {
    size_t read = 0;
    char buffer[64];
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            read += n > 0 ? static_cast<size_t>(n) : 0;
            ::close(fd);
        }
    }
    return read;
}

struct Times {
    double wall;  // milliseconds
    double cpu;   // milliseconds of the process's user and system time
};

double processCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Times timesOf(const std::function<void()>& work) {
    const double cpuStart = processCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            processCpuMilliseconds() - cpuStart};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

size_t filesBelow(const fs::path& root) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// Builds the two trees in root, or finds them there from an earlier run kept with --keep.
std::optional<std::vector<std::string>> makeTrees(const fs::path& root) {
    const fs::path list = root / "entries.txt";
    std::vector<std::string> entries;
    if (fs::exists(list)) {
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);) {
            entries.push_back(line);
        }
        return entries;
    }
    const std::string maker =
        "python3 '" + (fs::path(CORVELLE_SOURCE_DIR) / "bench" / "make-cache-tree.py").string() + "' ";
    for (const char* tree : {"cache", "rest"}) {
        if (std::system((maker + "'" + (root / tree).string() + "' 2000 80000 16000").c_str()) != 0) {
            std::fprintf(stderr, "cache_entries_bench: make-cache-tree.py failed\n");
            return std::nullopt;
        }
    }
    entries = addBrowserCaches(root / "cache", root / "rest");
    std::ofstream out(list);
    for (const std::string& entry : entries) {
        out << entry << '\n';
    }
    return entries;
}

int run(int reps, const std::string& keep) {
    char pattern[] = "/tmp/corvelle-bench-XXXXXX";
    if (keep.empty() && ::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = keep.empty() ? fs::path(pattern) : fs::path(keep);
    const auto removeTrees = [&root, &keep] {
        if (keep.empty()) {
            fs::remove_all(root);
        }
    };
    const fs::path whole = root / "cache";
    const fs::path rest = root / "rest";
    const auto made = makeTrees(root);
    if (!made) {
        removeTrees();
        return 1;
    }
    const std::vector<std::string>& entries = *made;

    const size_t wholeRows = walk(whole);
    const size_t restRows = walk(rest);
    openAndRead(entries);
    std::printf("tree: %zu files, %zu of them browser cache entries (%d movies); the rest: %zu files\n",
                filesBelow(whole), entries.size(), ENTRIES / MOVIE_EVERY, filesBelow(rest));
    std::printf("rows: %zu in the whole tree, %zu in the rest\n", wholeRows, restRows);
    if (wholeRows != restRows + ENTRIES / MOVIE_EVERY) {
        std::fprintf(stderr, "cache_entries_bench: the walk did not list every cached movie\n");
        removeTrees();
        return 1;
    }

    // Wall time is what the user waits; on a machine shared with other work the time the process itself
    // spends (user and system) is the steadier figure. Both are given, and the ratio of each.
    std::vector<Times> walks;
    std::vector<Times> bares;
    std::vector<Times> rests;
    for (int rep = 0; rep < reps; ++rep) {
        walks.push_back(timesOf([&] { walk(whole); }));
        bares.push_back(timesOf([&] { openAndRead(entries); }));
        rests.push_back(timesOf([&] { walk(rest); }));
    }
    const auto column = [](const std::vector<Times>& times, double Times::*field) {
        std::vector<double> values;
        for (const Times& time : times) {
            values.push_back(time.*field);
        }
        return values;
    };
    const auto sum = [](std::vector<double> a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] += b[i];
        }
        return a;
    };
    const auto best = [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    std::printf("%d runs each                       median wall  median cpu   best wall   best cpu\n", reps);
    const auto line = [&](const char* label, const std::vector<double>& wall,
                          const std::vector<double>& cpu) {
        std::printf("%-36s %8.1f ms %8.1f ms %8.1f ms %8.1f ms\n", label, median(wall), median(cpu),
                    best(wall), best(cpu));
    };
    const std::vector<double> walkWall = column(walks, &Times::wall);
    const std::vector<double> walkCpu = column(walks, &Times::cpu);
    line("walk of the whole tree:", walkWall, walkCpu);
    line("open + read 64 bytes of each entry:", column(bares, &Times::wall), column(bares, &Times::cpu));
    line("walk of the rest:", column(rests, &Times::wall), column(rests, &Times::cpu));
    const std::vector<double> baseWall = sum(column(bares, &Times::wall), column(rests, &Times::wall));
    const std::vector<double> baseCpu = sum(column(bares, &Times::cpu), column(rests, &Times::cpu));
    line("entries read + rest walked:", baseWall, baseCpu);
    std::printf("%-36s %8.2fx    %8.2fx    %8.2fx    %8.2fx     (target <= 1.3x)\n",
                "walk / (entries + rest):", median(walkWall) / median(baseWall),
                median(walkCpu) / median(baseCpu), best(walkWall) / best(baseWall),
                best(walkCpu) / best(baseCpu));
    removeTrees();
    return 0;
}

}  // namespace
}  // namespace corvelle::bench

int main(int argc, char** argv) {
    int reps = 9;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else if (std::atoi(argv[i]) > 0) {
            reps = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr, "usage: cache_entries_bench [REPS] [--keep DIR]\n");
            return 64;
        }
    }
    return corvelle::bench::run(reps, keep);
}
