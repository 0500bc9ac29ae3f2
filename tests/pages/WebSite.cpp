/*
 * Serves test pages and movies over HTTP, either properly or with one of several chosen failures.
 * The GET handler passes requests to serve(), which counts them, copies the resource stored under
 * that path and answers in the manner its Serve value names. Handlers run on the server's threads
 * while the test calls add(), release() and requests() on its own, so m_lock guards both maps and
 * both flags. Waiting handlers sleep on m_wake until a flag changes. moviePage() and movieBytes()
 * build contents to serve.
 */
#include "tests/pages/WebSite.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace corvelle::test {

using namespace std::chrono_literals;

WebSite::WebSite() {
    m_server.http().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    });
    // The preview keeps its connections open; the server waits for them only briefly when it stops.
    m_server.http().set_keep_alive_timeout(1);
    // Starts last, so that no request can arrive before the handler is registered.
    m_server.start();
}

WebSite::~WebSite() {
    {
        // The flag is set and announced before stop(): a handler still waiting for release() would
        // otherwise keep its thread busy while the server shuts down.
        const std::lock_guard guard(m_lock);
        m_closing = true;
    }
    m_wake.notify_all();
    m_server.stop();
}

void WebSite::add(const std::string& path, std::string body, Serve how) {
    const std::lock_guard guard(m_lock);
    m_resources[path] = Resource{std::move(body), how};
}

void WebSite::release() {
    {
        const std::lock_guard guard(m_lock);
        // Stays set for the rest of the site's life, so a Held request that comes later is
        // answered without waiting.
        m_released = true;
    }
    m_wake.notify_all();
}

int WebSite::requests(const std::string& path) const {
    const std::lock_guard guard(m_lock);
    const auto found = m_requests.find(path);
    return found != m_requests.end() ? found->second : 0;
}

std::string WebSite::typed(const std::string& path) const {
    return url(path).substr(std::string("http://").size());
}

void WebSite::serve(const httplib::Request& request, httplib::Response& response) {
    Resource resource;
    {
        std::unique_lock guard(m_lock);
        // Counted before the lookup and before any wait, so unknown paths count too, and a test
        // can see that a held request has arrived.
        ++m_requests[request.path];
        const auto found = m_resources.find(request.path);
        if (found == m_resources.end()) {
            response.status = 404;
            return;
        }
        // A copy, because the wait below gives up m_lock and add() may then replace the entry.
        resource = found->second;
        if (resource.how == Serve::Held) {
            m_wake.wait(guard, [this] { return m_released || m_closing; });
        }
    }
    const std::string type = request.path.ends_with(".swf") ? "application/x-shockwave-flash" : "text/html";
    switch (resource.how) {
        case Serve::Whole:
        case Serve::Held:
            response.set_content(resource.body, type);
            break;
        case Serve::NotFound:
            response.status = 404;
            response.set_content("<html>no such movie</html>", "text/html");
            break;
        case Serve::ErrorPage:
            response.status = 404;
            response.set_content(resource.body, type);
            break;
        // For a body of 2048 bytes the first call sends 1024; the next comes with offset 1024 and
        // returns false, which ends the response short of its announced length.
        case Serve::CutShort: {
            const std::string body = resource.body;
            response.set_content_provider(body.size(), type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) {
                                                  sink.write(body.data(), body.size() / 2);
                                              }
                                              return offset == 0;
                                          });
            break;
        }
        case Serve::Slowly: {
            // The provider runs after serve() has returned, so it keeps its own copy of the body.
            const std::string body = resource.body;
            response.set_content_provider(
                body.size(), type, [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                    {
                        std::unique_lock guard(m_lock);
                        // True means the site is closing; a timeout gives false and lets the next
                        // piece go out.
                        if (m_wake.wait_for(guard, 20ms, [this] { return m_closing; })) {
                            return false;
                        }
                    }
                    return sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
                });
            break;
        }
    }
}

std::string moviePage(const std::vector<std::string>& movies) {
    std::string page = "<html><head><title>Movies</title></head><body>\n";
    for (const std::string& movie : movies) {
        page += "<embed src=\"" + movie + "\" width=\"200\" height=\"100\">\n";
    }
    return page + "</body></html>\n";
}

std::string movieBytes(const std::string& name, size_t size) {
    std::string bytes = "FWS\x0a";
    // The size goes in as four bytes, lowest first: 2048 (0x800) becomes 00 08 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    bytes += name + ":";
    // Repeats the name past the wanted size, then cuts the excess. The name must not be empty
    // here, or the string would stop growing.
    while (bytes.size() < size) {
        bytes += name;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace corvelle::test
