#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

namespace corvelle::test {

// The web site the Web flash page scans, on loopback: pages and movies by path, each served in one of
// the ways a real server may serve it.
class WebSite {
public:
    enum class Serve {
        Whole,
        NotFound,   // 404 with an error page
        ErrorPage,  // 404 with the given body as its error page
        CutShort,   // the connection ends halfway through the announced length
        Slowly,     // 4 KiB every 20 ms, until the client goes or the site closes
        Held,       // whole, once the test calls release()
    };

    WebSite();
    ~WebSite();
    WebSite(const WebSite&) = delete;
    WebSite& operator=(const WebSite&) = delete;

    void add(const std::string& path, std::string body, Serve how = Serve::Whole);
    // Held responses go out.
    void release();
    // Requests that reached the site for that path.
    int requests(const std::string& path) const;

    std::string url(const std::string& path) const { return m_server.url(path); }
    // The address as a user types it, without "http://".
    std::string typed(const std::string& path) const;

private:
    struct Resource {
        std::string body;
        Serve how = Serve::Whole;
    };

    void serve(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<std::string, Resource> m_resources;
    std::map<std::string, int> m_requests;
    bool m_released = false;
    bool m_closing = false;
    LoopbackServer m_server;
};

// A page that refers to each movie with an embed tag.
std::string moviePage(const std::vector<std::string>& movies);

// Movie bytes that tell one movie from another, under the header of a movie of that size.
std::string movieBytes(const std::string& name, size_t size = 2048);

}  // namespace corvelle::test
