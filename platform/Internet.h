#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/InternetError.h"

namespace corvelle {

// How long a transfer may wait for the network. The defaults suit people at a desktop; tests shorten them.
struct InternetLimits {
    // Name look-up, TCP and TLS set-up together.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    // A connected transfer that waits this long without receiving a byte is given up.
    std::chrono::milliseconds stallTimeout = std::chrono::seconds(30);
};

// Redirects followed before a transfer gives up; a redirect loop ends here.
constexpr long MAX_REDIRECTS = 20;

// The response to one GET, read pull-style. Made by InternetSession::OpenURL once the response headers of
// the final (redirected) response are in. Use it from one thread at a time.
class RemoteFile {
public:
    ~RemoteFile();
    RemoteFile(const RemoteFile&) = delete;
    RemoteFile& operator=(const RemoteFile&) = delete;

    // Copies up to size bytes of the (decoded) body into buffer; 0 at the end of the body. Throws
    // InternetError when the transfer fails or is cancelled, or a compressed body is damaged or cut
    // short. At most a small, fixed amount of the body is held in memory, however large it is: a
    // compressed body is decoded only as far as it is read.
    size_t Read(void* buffer, size_t size);
    // Ends the transfer; later reads give 0. The destructor closes too.
    void Close();

    // The final response's HTTP status and reason phrase ("Not Found"; empty over HTTP/2). A status of
    // 400 or more is no error here: the body of an error page reads like any other.
    long statusCode() const;
    const std::string& statusText() const;
    // The final response's Content-Type header ("text/html; charset=Shift_JIS"); empty when it sent none.
    const std::string& contentType() const;
    // The announced length of the body as sent (before any content decoding), when the server gave one.
    std::optional<uint64_t> contentLength() const;

private:
    friend class InternetSession;
    struct Transfer;
    explicit RemoteFile(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> m_transfer;
};

// Settings shared by the transfers a caller opens: the limits, the caller's cancel flag and the agent
// text (the program file's name). Proxies come from the environment (http_proxy, https_proxy, no_proxy),
// the system's configuration on Linux. Only http and https are fetched, redirects included; TLS
// certificates are always verified; gzip and deflate bodies are decoded, and no other coding is accepted.
class InternetSession {
public:
    // cancel, when given, must outlive the session and the files it opens; setting it ends their
    // transfers within a fraction of a second with an InternetError of kind Cancelled.
    explicit InternetSession(InternetLimits limits = {}, const std::atomic<bool>* cancel = nullptr);

    // Sends a GET for url (UTF-16; converted to UTF-8, with what may not stand raw in a URL
    // percent-encoded) and waits for the response headers. Gives no object for an address that is not
    // http or https; throws InternetError when the address cannot be opened.
    std::unique_ptr<RemoteFile> OpenURL(std::u16string_view url);

    const std::string& agent() const { return m_agent; }

private:
    InternetLimits m_limits;
    const std::atomic<bool>* m_cancel;
    std::string m_agent;
};

}  // namespace corvelle
