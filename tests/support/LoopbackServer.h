#pragma once

// A real HTTP server on 127.0.0.1 for tests: register handlers on http(), then start().
// Debian's cpp-httplib is a compiled library; these defines must match how it was built.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

namespace corvelle::test {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return *m_server; }

    // Binds a free port on 127.0.0.1 and serves on a thread of its own until stop() or destruction.
    void start();
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by path (which should begin with "/").
    std::string url(std::string_view path = "/") const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Serves server (bound already) on a new thread and returns once it runs: the server takes a stop only
// from then on, so a test that ends at once (a skipped one, say) cannot stop it too early and then wait
// for it forever.
std::thread serveOnThread(httplib::Server& server);

// A port on 127.0.0.1 on which nothing listens (bound, then closed again), for refused connections.
int unusedLoopbackPort();

}  // namespace corvelle::test
