#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "flash/Transfer.h"
#include "tests/support/Compression.h"

namespace httplib {
class SSLServer;
}

namespace corvelle::test {

// An ASCII address as the UTF-16 text the transfers take.
inline std::u16string wide(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Equal bytes; a failure names the sizes and the first offset that differs instead of printing megabytes.
::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

// Bytes that differ from position to position, so that a lost, doubled or reordered piece shows.
std::string patternBytes(size_t size, unsigned seed = 1);

// One chunk of a body in chunked transfer coding, and a whole body made of exactly these chunks.
std::string chunk(std::string_view bytes);
std::string chunkedBody(std::initializer_list<std::string_view> chunks);

// A page receiver that keeps what it gets (or only counts it), in how many pieces it came, and can want no
// more after a number of pieces.
class PageBytes final : public PageReceiver {
public:
    explicit PageBytes(bool keep = true, int wantedPieces = -1)
        : m_keep(keep), m_wantedPieces(wantedPieces) {}

    void opened(const TransferReport& response) override { status = response.httpStatus; }
    bool receive(std::string_view bytes) override {
        if (m_keep) {
            text.append(bytes);
        }
        count += bytes.size();
        ++pieces;
        return m_wantedPieces < 0 || pieces < m_wantedPieces;
    }

    std::string text;
    uint64_t count = 0;
    int pieces = 0;
    long status = 0;  // as the receiver was told before the body

private:
    bool m_keep;
    int m_wantedPieces;
};

// The process's peak resident memory in bytes since the last resetPeakMemory() (VmHWM).
uint64_t peakMemory();
void resetPeakMemory();

// Seconds since construction.
class Stopwatch {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// An HTTPS server on 127.0.0.1 with a certificate made for the test and signed by nobody we trust.
class SelfSignedHttpsServer {
public:
    explicit SelfSignedHttpsServer(const std::filesystem::path& folder);
    ~SelfSignedHttpsServer();
    SelfSignedHttpsServer(const SelfSignedHttpsServer&) = delete;
    SelfSignedHttpsServer& operator=(const SelfSignedHttpsServer&) = delete;

    std::string url(std::string_view path) const;
    // Requests that got as far as a handler; a refused handshake never does.
    int requestsServed() const { return m_served->load(); }

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::shared_ptr<std::atomic<int>> m_served;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace corvelle::test
