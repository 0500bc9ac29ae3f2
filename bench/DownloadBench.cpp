// download_bench: how fast and how lean our transfers are next to curl.
//
// Serves a generated 256 MiB movie from a server on 127.0.0.1 and downloads it, in the same run, with
// `curl -s -o FILE URL`, with DownloadFile and with `corvelle-cli save` of a page that refers to it, each
// in a child process of its own, so that the wall time and the peak resident memory (ru_maxrss) of exactly
// one download can be read. Also reports the peak memory of FetchPage of a 1 MiB page and of
// `corvelle-cli scan` of it, of `corvelle-cli scan` (and `scan --deep`) of a 64 MiB page, and of FetchPage
// and scan for a compression bomb: a gzip page of 2 MB that decodes to 2 GiB, which is read as far as the
// cap of 64 MiB.
//
//   download_bench [--rounds N]          the comparison (best of N rounds, default 3)
//   download_bench --download URL FILE   one DownloadFile (used by the comparison)
//   download_bench --fetch URL           one FetchPage (used by the comparison)
//   download_bench --measure PROGRAM ... runs one program and prints its figures (used by the comparison)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "flash/Transfer.h"
#include "tests/support/Compression.h"

extern char** environ;

namespace corvelle::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t MIB = 1024 * 1024;
constexpr size_t MOVIE_SIZE = 256 * MIB;
constexpr size_t SMALL_MOVIE_SIZE = 16 * MIB;
constexpr size_t PAGE_SIZE = 1 * MIB;
constexpr size_t LARGE_PAGE_SIZE = 64 * MIB;  // the 1 MiB page over and over
constexpr uint64_t BOMB_DECODED_SIZE = uint64_t{2} << 30;
// The page `corvelle-cli save` is given: it refers to the big movie only.
constexpr std::string_view MOVIE_PAGE = "<html><embed src=\"/movie.swf\" width=\"640\"></html>";

// One mebibyte of movie bytes, repeated to any length; the position decides every byte.
const std::vector<char>& movieBlock() {
    static const std::vector<char> block = [] {
        std::vector<char> bytes(MIB);
        unsigned state = 12345;
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 16);
        }
        std::memcpy(bytes.data(), "FWS\x0a", 4);
        return bytes;
    }();
    return block;
}

const std::string& bombBody() {
    static const std::string body =
        test::compressionBomb("<embed src=\"bomb.swf\">", BOMB_DECODED_SIZE, test::Coding::Gzip);
    return body;
}

const std::string& pageText() {
    static const std::string page = [] {
        std::string html = "<html><body>\n";
        for (int i = 0; html.size() < PAGE_SIZE; ++i) {
            html += "<div class=\"item\"><a href=\"/p/" + std::to_string(i) + "\">item</a>";
            if (i % 50 == 0) {
                html += "<embed src=\"movies/m" + std::to_string(i) + ".swf\">";
            }
            html += "</div>\n";
        }
        html.resize(PAGE_SIZE);
        return html;
    }();
    return page;
}

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// A plain HTTP/1.1 server on 127.0.0.1 that answers /movie.swf, /small.swf and /page.html, as fast as
// the loopback carries bytes, so that the clients are what is measured.
class MovieServer {
public:
    MovieServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~MovieServer() {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void serve() {
        while (!m_stopping) {
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                answer(fd);
                ::close(fd);
            }
        }
    }

    static void answer(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return;
            }
            request.append(buffer, static_cast<size_t>(count));
        }
        const std::string target = request.substr(4, request.find(' ', 4) - 4);
        size_t size = 0;
        if (target == "/movie.swf") {
            size = MOVIE_SIZE;
        } else if (target == "/small.swf") {
            size = SMALL_MOVIE_SIZE;
        } else if (target == "/page.html") {
            size = PAGE_SIZE;
        } else if (target == "/large.html") {
            size = LARGE_PAGE_SIZE;
        } else if (target == "/bomb.html") {
            const std::string bomb =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
                "Content-Length: " +
                std::to_string(bombBody().size()) + "\r\nConnection: close\r\n\r\n" + bombBody();
            sendAll(fd, bomb.data(), bomb.size());
            return;
        } else if (target == "/movie-page.html") {
            const std::string page = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                     std::to_string(MOVIE_PAGE.size()) + "\r\nConnection: close\r\n\r\n" +
                                     std::string(MOVIE_PAGE);
            sendAll(fd, page.data(), page.size());
            return;
        } else {
            const std::string missing =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(fd, missing.data(), missing.size());
            return;
        }
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: " +
            std::string(target.ends_with(".html") ? "text/html" : "application/x-shockwave-flash") +
            "\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        if (!sendAll(fd, head.data(), head.size())) {
            return;
        }
        const char* block = target.ends_with(".html") ? pageText().data() : movieBlock().data();
        for (size_t sent = 0; sent < size; sent += MIB) {
            if (!sendAll(fd, block, std::min(MIB, size - sent))) {
                return;
            }
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the socket goes.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    double maxRssMiB = 0;
    int exitCode = -1;
};

// Runs a program to its end and measures it; its wall time includes starting it, as a user would feel it.
ChildRun measureChild(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    // The children's own output (the command line's lists and reports) would only clutter the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string selfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

// measureChild, done by a fresh process of this program ("--measure"). A started program's ru_maxrss
// counts the peak of the process that started it, so the one that starts it must be small: this one
// holds the served movies and pages.
ChildRun runChild(const std::vector<std::string>& argv) {
    std::vector<std::string> measured = {selfPath(), "--measure"};
    measured.insert(measured.end(), argv.begin(), argv.end());
    std::vector<char*> arguments;
    for (const std::string& argument : measured) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    ChildRun run;
    if (spawned == 0) {
        ::waitpid(pid, nullptr, 0);
        std::sscanf(report.c_str(), "%lf %lf %lf %d", &run.seconds, &run.cpuSeconds, &run.maxRssMiB,
                    &run.exitCode);
    }
    return run;
}

int measureOnce(const std::vector<std::string>& argv) {
    const ChildRun run = measureChild(argv);
    std::printf("%.6f %.6f %.3f %d\n", run.seconds, run.cpuSeconds, run.maxRssMiB, run.exitCode);
    return 0;
}

// True when the file holds exactly `size` movie bytes.
bool holdsTheMovie(const fs::path& file, size_t size) {
    std::error_code error;
    if (fs::file_size(file, error) != size || error) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(MIB);
    for (size_t done = 0; done < size; done += MIB) {
        const size_t count = std::min(MIB, size - done);
        if (!in.read(block.data(), static_cast<std::streamsize>(count)) ||
            std::memcmp(block.data(), movieBlock().data(), count) != 0) {
            return false;
        }
    }
    return true;
}

std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

int downloadOnce(const std::string& url, const std::string& file) {
    const TransferResult download = DownloadFile(wide(url), fs::path(file));
    if (!download.ok()) {
        std::fprintf(stderr, "download failed: %s\n", download.reason.c_str());
        return 1;
    }
    return 0;
}

// Counts what arrives, and keeps nothing.
class PageCounter final : public PageReceiver {
public:
    bool receive(std::string_view bytes) override {
        count += bytes.size();
        return true;
    }
    uint64_t count = 0;
};

int fetchOnce(const std::string& url) {
    CFindFlash finder;
    PageCounter counter;
    const TransferResult fetch = FetchPage(finder, wide(url), counter);
    if (!fetch.ok() || counter.count != (fetch.value.cut ? PAGE_SIZE_CAP : PAGE_SIZE)) {
        std::fprintf(stderr, "fetch failed: %s\n", fetch.reason.c_str());
        return 1;
    }
    return 0;
}

double mibPerSecond(size_t bytes, double seconds) {
    return static_cast<double>(bytes) / MIB / seconds;
}

int compare(int rounds) {
    MovieServer server;
    const fs::path folder =
        fs::temp_directory_path() / ("corvelle-download-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string movieUrl = server.url("/movie.swf");
    const std::string self = selfPath();
    const std::string curl = "curl";

    std::printf("download_bench: %zu MiB movie from %s, best of %d rounds\n", MOVIE_SIZE / MIB,
                movieUrl.c_str(), rounds);
    const std::string cli = (fs::path(self).parent_path() / "corvelle-cli").string();
    const fs::path cliFolder = folder / "cli";
    fs::create_directories(cliFolder);
    struct Contender {
        const char* name;
        std::vector<std::string> argv;
        fs::path file;
        ChildRun best{1e9, 0, 0, 0};
        double cpu = 1e9;
        double peak = 0;
    };
    Contender contenders[] = {
        {"curl -s -o FILE URL",
         {curl, "-s", "-o", (folder / "curl.swf").string(), movieUrl},
         folder / "curl.swf"},
        {"DownloadFile", {self, "--download", movieUrl, (folder / "ours.swf").string()}, folder / "ours.swf"},
        {"corvelle-cli save",
         {cli, "save", server.url("/movie-page.html"), cliFolder.string()},
         cliFolder / "movie.swf"},
    };
    constexpr int CONTENDERS = 3;
    for (int round = 0; round < rounds; ++round) {
        // Rotate the order so that none always runs on a warmer machine.
        for (int turn = 0; turn < CONTENDERS; ++turn) {
            Contender& contender = contenders[(round + turn) % CONTENDERS];
            const ChildRun run = runChild(contender.argv);
            if (run.exitCode != 0 || !holdsTheMovie(contender.file, MOVIE_SIZE)) {
                std::fprintf(stderr, "%s did not download the movie intact (exit %d)\n", contender.name,
                             run.exitCode);
                fs::remove_all(folder);
                return 1;
            }
            fs::remove(contender.file);
            contender.peak = std::max(contender.peak, run.maxRssMiB);
            contender.cpu = std::min(contender.cpu, run.cpuSeconds);
            if (run.seconds < contender.best.seconds) {
                contender.best = run;
            }
        }
    }
    const ChildRun small =
        runChild({self, "--download", server.url("/small.swf"), (folder / "small.swf").string()});
    const bool smallIntact = small.exitCode == 0 && holdsTheMovie(folder / "small.swf", SMALL_MOVIE_SIZE);
    const ChildRun fetch = runChild({self, "--fetch", server.url("/page.html")});
    const ChildRun scan = runChild({cli, "scan", server.url("/page.html")});
    const ChildRun largeScan = runChild({cli, "scan", server.url("/large.html")});
    const ChildRun largeDeepScan = runChild({cli, "scan", "--deep", server.url("/large.html")});
    const ChildRun bombFetch = runChild({self, "--fetch", server.url("/bomb.html")});
    const ChildRun bombScan = runChild({cli, "scan", server.url("/bomb.html")});
    fs::remove_all(folder);
    // A page longer than the cap is scanned as far as the cap, with status 3.
    constexpr int EXIT_PAGE_CUT = 3;
    if (!smallIntact || fetch.exitCode != 0 || scan.exitCode != 0 || largeScan.exitCode != 0 ||
        largeDeepScan.exitCode != 0 || bombFetch.exitCode != 0 || bombScan.exitCode != EXIT_PAGE_CUT) {
        std::fprintf(stderr, "the %s failed\n", !smallIntact ? "small download" : "page fetch or scan");
        return 1;
    }

    const double curlSpeed = mibPerSecond(MOVIE_SIZE, contenders[0].best.seconds);
    for (const Contender& contender : contenders) {
        std::printf("  %-20s %7.3f s  %8.1f MiB/s  CPU %6.3f s  peak RSS %6.1f MiB\n", contender.name,
                    contender.best.seconds, mibPerSecond(MOVIE_SIZE, contender.best.seconds), contender.cpu,
                    contender.peak);
    }
    for (int i = 1; i < CONTENDERS; ++i) {
        std::printf("  speed ratio %s / curl: %.2f (target >= 0.90)\n", contenders[i].name,
                    mibPerSecond(MOVIE_SIZE, contenders[i].best.seconds) / curlSpeed);
    }
    std::printf(
        "  DownloadFile peak RSS: %.1f MiB for the %zu MiB movie, %.1f MiB for a %zu MiB one (flat when "
        "equal)\n",
        contenders[1].peak, MOVIE_SIZE / MIB, small.maxRssMiB, SMALL_MOVIE_SIZE / MIB);
    std::printf("  FetchPage of a %zu MiB page: peak RSS %.1f MiB\n", PAGE_SIZE / MIB, fetch.maxRssMiB);
    std::printf("  corvelle-cli scan of that page: peak RSS %.1f MiB (target < 30 MB)\n", scan.maxRssMiB);
    std::printf(
        "  corvelle-cli scan of a %zu MiB page: peak RSS %.1f MiB (target at most 20 MB), %.2f s; "
        "scan --deep, which keeps the page's text: %.1f MiB, %.2f s\n",
        LARGE_PAGE_SIZE / MIB, largeScan.maxRssMiB, largeScan.seconds, largeDeepScan.maxRssMiB,
        largeDeepScan.seconds);
    std::printf(
        "  a %.1f MiB gzip page that decodes to %llu GiB: FetchPage peak RSS %.1f MiB, corvelle-cli scan "
        "%.1f MiB (next to the plain page's above)\n",
        static_cast<double>(bombBody().size()) / MIB,
        static_cast<unsigned long long>(BOMB_DECODED_SIZE >> 30), bombFetch.maxRssMiB, bombScan.maxRssMiB);
    return 0;
}

}  // namespace
}  // namespace corvelle::bench

int main(int argc, char** argv) {
    using namespace corvelle::bench;
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (arguments.size() == 3 && arguments[0] == "--download") {
            return downloadOnce(arguments[1], arguments[2]);
        }
        if (arguments.size() == 2 && arguments[0] == "--fetch") {
            return fetchOnce(arguments[1]);
        }
        if (arguments.size() >= 2 && arguments[0] == "--measure") {
            return measureOnce({arguments.begin() + 1, arguments.end()});
        }
        if (arguments.empty()) {
            return compare(3);
        }
        if (arguments.size() == 2 && arguments[0] == "--rounds" && std::atoi(arguments[1].c_str()) > 0) {
            return compare(std::atoi(arguments[1].c_str()));
        }
        std::fprintf(stderr, "usage: download_bench [--rounds N] | --download URL FILE | --fetch URL\n");
        return 64;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_bench: %s\n", error.what());
        return 1;
    }
}
