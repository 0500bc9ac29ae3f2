#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvelle::test {

// One accepted connection of a RawServer, after its request head has been read.
class RawConnection {
public:
    RawConnection(int fd, std::string request, const std::function<bool(std::chrono::milliseconds)>& idle)
        : m_fd(fd), m_request(std::move(request)), m_idle(idle) {}

    // The request line and headers as received.
    const std::string& request() const { return m_request; }
    // The request target of the request line ("/path?query"), exactly as sent.
    std::string target() const;

    // Sends bytes as they are; false when the peer has gone.
    bool send(std::string_view bytes);
    // Ends the connection with a reset instead of an orderly close, as a crashing server would, once the
    // handler returns.
    void reset();
    bool wasReset() const { return m_reset; }
    // Waits, as a stalled server does, until the time has passed (true) or the server stops (false).
    bool idle(std::chrono::milliseconds time) { return m_idle(time); }

private:
    int m_fd;
    std::string m_request;
    const std::function<bool(std::chrono::milliseconds)>& m_idle;
    bool m_reset = false;
};

// A server on 127.0.0.1 whose handler writes the response bytes itself, for what a well-behaved HTTP
// server library will not send: bodies shorter than announced, connections reset mid-body, servers that
// stall, hand-made chunk sizes and content codings. Each connection runs on a thread of its own; the
// connection is closed when the handler returns.
class RawServer {
public:
    using Handler = std::function<void(RawConnection&)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    std::string url(std::string_view path = "/") const;
    // Requests whose head arrived, so far.
    int requestsReceived() const { return m_requests.load(); }
    // Ends idle handlers and joins every thread.
    void stop();

private:
    void acceptLoop();
    bool idleFor(std::chrono::milliseconds time);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<bool(std::chrono::milliseconds)> m_idle;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connections;
};

// A complete response with a Content-Length header; extraHeaders are whole lines ending in "\r\n".
std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders = {});

// A port on 127.0.0.1 that listens but whose queue of waiting connections is full, so a new connection
// is never completed: the way to a connect time-out without leaving the machine.
class FullBacklogPort {
public:
    FullBacklogPort();
    ~FullBacklogPort();
    FullBacklogPort(const FullBacklogPort&) = delete;
    FullBacklogPort& operator=(const FullBacklogPort&) = delete;

    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_waiting;
};

}  // namespace corvelle::test
