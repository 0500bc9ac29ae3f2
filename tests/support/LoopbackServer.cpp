/*
 * Runs a cpp-httplib server on a loopback port for as long as a test needs it. Starting binds
 * first, so the port is known before the serving thread exists, and returns once the server runs
 * or its loop has ended. Stopping ends the loop and joins the thread, and destruction does the
 * same.
 */
#include "tests/support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvelle::test {

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("cannot bind a loopback port for the test server");
    }
    // The socket already listens after binding: connections made before the thread runs just wait.
    m_thread = serveOnThread(*m_server);
}

void LoopbackServer::stop() {
    // The thread is not joinable before start() or after an earlier stop(), so extra calls do
    // nothing.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::thread serveOnThread(httplib::Server& server) {
    // Shared ownership, since the thread sets the flag after this function has returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread serving([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    // Without the second condition, a loop that fails at once would be waited for forever.
    while (!server.is_running() && !*ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return serving;
}

int unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname() then tells which.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find an unused loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace corvelle::test
