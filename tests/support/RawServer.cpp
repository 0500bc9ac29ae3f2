/*
 * Serves loopback connections whose handlers write the response bytes themselves. An accept thread
 * gives each connection its own thread, which reads the request head, runs the handler and closes
 * the socket normally or with a reset. The accept loop, the head reading and idle handlers all
 * watch m_stopping, which lets stop() end them before it joins the threads. A separate class fills
 * a listener's queue so that further connects hang.
 */
#include "tests/support/RawServer.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvelle::test {
namespace {

// Bounds how long the accept loop or a waiting head read takes to notice m_stopping.
constexpr int POLL_MS = 50;

// The address leaves the port at 0, so the system picks one, and port receives it. The caller owns
// the returned descriptor.
int listenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Reads up to the blank line that ends a request head; empty when the peer went away first.
std::string readRequestHead(int fd, const std::atomic<bool>& stopping) {
    std::string head;
    char buffer[4096];
    // The whole head is searched each time, because the blank line may be split between two reads.
    while (head.find("\r\n\r\n") == std::string::npos && !stopping) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, POLL_MS) <= 0) {
            continue;
        }
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return {};
        }
        head.append(buffer, static_cast<size_t>(count));
    }
    return head;
}

}  // namespace

std::string RawConnection::target() const {
    const size_t start = m_request.find(' ');
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, which gives the 4 characters from 4 on,
    // "/a?b". If there is no first space, start + 1 wraps to 0, which does no harm as the check
    // below returns first.
    const size_t end = m_request.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return m_request.substr(start + 1, end - start - 1);
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an error instead of a SIGPIPE that
        // would end the test program. A call may take only part of the bytes, hence the loop.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void RawConnection::reset() {
    // Closing a socket that lingers for no time sends a reset instead of the usual end of stream.
    const linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // Tells the connection's thread to leave out its shutdown(), which would send a normal end of
    // stream ahead of the reset.
    m_reset = true;
}

RawServer::RawServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = listenOnLoopback(SOMAXCONN, m_port);
    // Set before the accept thread starts, since connections keep a reference to it rather than a
    // copy.
    m_idle = [this](std::chrono::milliseconds time) { return idleFor(time); };
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
    stop();
}

std::string RawServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

void RawServer::stop() {
    // Only the first call does the work, so the destructor can follow an explicit stop() without
    // joining twice.
    if (m_stopping.exchange(true)) {
        return;
    }
    m_wake.notify_all();
    // The accept thread goes first: it alone adds to m_connections, so the list is fixed by the
    // time it is walked.
    m_acceptThread.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    ::close(m_listener);
}

bool RawServer::idleFor(std::chrono::milliseconds time) {
    std::unique_lock lock(m_mutex);
    // wait_for() returns the predicate's value, true when stopping, so the result is negated to
    // mean that the full time passed.
    return !m_wake.wait_for(lock, time, [this] { return m_stopping.load(); });
}

void RawServer::acceptLoop() {
    while (!m_stopping) {
        pollfd wait{m_listener, POLLIN, 0};
        if (::poll(&wait, 1, POLL_MS) <= 0) {
            continue;
        }
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        m_connections.emplace_back([this, fd] {
            std::string head = readRequestHead(fd, m_stopping);
            bool reset = false;
            if (!head.empty()) {
                // Counted before the handler runs, so a client that has its response finds its
                // request included.
                ++m_requests;
                RawConnection connection(fd, std::move(head), m_idle);
                m_handler(connection);
                reset = connection.wasReset();
            }
            if (!reset) {
                ::shutdown(fd, SHUT_WR);
            }
            ::close(fd);
        });
    }
}

std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders) {
    const char* reason = status == 200   ? "OK"
                         : status == 404 ? "Not Found"
                         : status == 500 ? "Internal Server Error"
                                         : "Status";
    // Content-Length is the body's size in bytes, 3 for "abc". The extra headers bring their own
    // line ends, and the "\r\n" after them makes the blank line before the body.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(extraHeaders) + "\r\n" + std::string(body);
}

FullBacklogPort::FullBacklogPort() {
    m_listener = listenOnLoopback(0, m_port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    // Linux completes backlog + 1 connections without accept(); later ones wait in vain.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, as a connect that the full queue leaves unanswered would otherwise hold up
        // the constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open until destruction, so that the queue stays full.
        m_waiting.push_back(fd);
    }
    ::usleep(100 * 1000);
}

FullBacklogPort::~FullBacklogPort() {
    for (int fd : m_waiting) {
        ::close(fd);
    }
    ::close(m_listener);
}

}  // namespace corvelle::test
