#include "platform/Internet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/ContentDecoder.h"
#include "platform/Curl.h"
#include "platform/InternetDescribe.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

using Kind = InternetError::Kind;

// The longest a transfer waits for the network in one go, so that a cancel request is seen promptly.
constexpr int POLL_INTERVAL_MS = 100;
// Body bytes received but not yet read. When the next piece does not fit, the transfer pauses until
// Read has drained them: memory stays flat however large the body is.
constexpr size_t RECEIVE_BUFFER_SIZE = 512 * 1024;
// What libcurl asks the socket for at once; large receives keep fast transfers cheap.
constexpr long SOCKET_READ_SIZE = 256 * 1024;

void initLibraryOnce() {
    static const CURLcode result = libcurl().globalInit(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw InternetError(
            Kind::Other, std::string("cannot start the internet library: ") + libcurl().easyStrerror(result));
    }
}

// The program file's name without its extension, as the platform's sessions name themselves.
std::string programName() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string name = error ? std::string() : program.stem().string();
    return name.empty() ? std::string("corvelle") : name;
}

// A header's value without the blanks around it.
std::string_view trimmedValue(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    return value;
}

// The host of an encoded URL; throws BadAddress when libcurl cannot parse the URL at all.
std::string hostOf(const std::string& url) {
    CURLU* parsed = libcurl().url();
    if (parsed == nullptr) {
        throw std::bad_alloc();
    }
    char* host = nullptr;
    CURLUcode code = libcurl().urlSet(parsed, CURLUPART_URL, url.c_str(), 0);
    if (code == CURLUE_OK) {
        code = libcurl().urlGet(parsed, CURLUPART_HOST, &host, 0);
    }
    std::string result = host != nullptr ? host : "";
    libcurl().free(host);
    libcurl().urlCleanup(parsed);
    if (code != CURLUE_OK) {
        throw InternetError(Kind::BadAddress, "not a valid web address: " + url.substr(0, 200) + " (" +
                                                  libcurl().urlStrerror(code) + ")");
    }
    return result;
}

}  // namespace

// One easy handle on a multi handle of its own: the multi interface lets Read pump the transfer only as
// far as the caller has drained it.
struct RemoteFile::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    InternetLimits limits;
    char errorText[CURL_ERROR_SIZE] = {};

    std::vector<char> received = std::vector<char>(RECEIVE_BUFFER_SIZE);
    size_t head = 0;         // next byte to read
    size_t tail = 0;         // end of the received bytes
    size_t pendingSize = 0;  // the piece libcurl holds back while paused
    bool paused = false;

    // State of the response whose headers are arriving; redirects and 1xx responses reset it.
    long status = 0;
    std::string statusText;
    bool hasLocation = false;
    std::string location;
    std::string contentEncoding;
    std::string contentType;
    bool headersDone = false;

    // Decodes the body as Read asks for it; none for a body sent as it is.
    std::unique_ptr<ContentDecoder> decoder;

    bool done = false;
    CURLcode result = CURLE_OK;

    // When bytes last arrived; a transfer that waits longer than the stall time-out for more gives up.
    std::chrono::steady_clock::time_point lastArrival;
    curl_off_t arrived = 0;

    Transfer(const InternetLimits& transferLimits, const std::atomic<bool>* cancelFlag)
        : cancel(cancelFlag), limits(transferLimits) {}
    ~Transfer() { close(); }

    size_t available() const { return tail - head; }
    size_t take(char* buffer, size_t size);
    bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

    void start(const std::string& url, const std::string& agent);
    void close();
    void resume();
    template <typename Ready>
    void waitFor(Ready ready);
    [[noreturn]] void fail() const;
    void checkStall(std::chrono::steady_clock::time_point now) const;

    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

namespace {

template <typename Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    const CURLcode code = libcurl().easySetopt(easy, option, value);
    if (code != CURLE_OK) {
        throw InternetError(Kind::Other,
                            std::string("cannot set up the transfer: ") + libcurl().easyStrerror(code));
    }
}

}  // namespace

void RemoteFile::Transfer::start(const std::string& url, const std::string& agent) {
    easy = libcurl().easyInit();
    multi = libcurl().multiInit();
    if (easy == nullptr || multi == nullptr) {
        throw InternetError(Kind::Other, "cannot set up the transfer: out of memory");
    }
    setOption(easy, CURLOPT_URL, url.c_str());
    setOption(easy, CURLOPT_PROTOCOLS_STR, WEB_PROTOCOLS);
    setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, WEB_PROTOCOLS);
    setOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Compressed bodies are decoded in Read, only as far as the reader asks. libcurl would decode all
    // that one network read brings (a thousandfold for a compression bomb) and hold it while paused.
    setOption(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    setOption(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    setOption(easy, CURLOPT_USERAGENT, agent.c_str());
    setOption(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    setOption(easy, CURLOPT_BUFFERSIZE, SOCKET_READ_SIZE);
    setOption(easy, CURLOPT_ERRORBUFFER, errorText);
    setOption(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    setOption(easy, CURLOPT_WRITEDATA, this);
    setOption(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    setOption(easy, CURLOPT_HEADERDATA, this);
    setOption(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    setOption(easy, CURLOPT_XFERINFODATA, this);
    setOption(easy, CURLOPT_NOPROGRESS, 0L);
    const CURLMcode code = libcurl().multiAddHandle(multi, easy);
    if (code != CURLM_OK) {
        throw InternetError(Kind::Other,
                            std::string("cannot start the transfer: ") + libcurl().multiStrerror(code));
    }
}

void RemoteFile::Transfer::close() {
    if (multi != nullptr && easy != nullptr) {
        libcurl().multiRemoveHandle(multi, easy);
    }
    if (easy != nullptr) {
        libcurl().easyCleanup(easy);
        easy = nullptr;
    }
    if (multi != nullptr) {
        libcurl().multiCleanup(multi);
        multi = nullptr;
    }
    head = tail = 0;
    done = true;
}

// libcurl always passes 1 as the size of an item, so count is the number of bytes.
size_t RemoteFile::Transfer::onBody(char* data, size_t, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    if (transfer.received.size() - transfer.tail < count) {
        if (transfer.head > 0) {
            std::memmove(transfer.received.data(), transfer.received.data() + transfer.head,
                         transfer.available());
            transfer.tail -= transfer.head;
            transfer.head = 0;
        }
        if (transfer.received.size() - transfer.tail < count) {
            // libcurl keeps this piece and offers it again once resume() has made room.
            transfer.pendingSize = count;
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    std::memcpy(transfer.received.data() + transfer.tail, data, count);
    transfer.tail += count;
    transfer.lastArrival = std::chrono::steady_clock::now();
    return count;
}

size_t RemoteFile::Transfer::onHeader(char* data, size_t, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    transfer.lastArrival = std::chrono::steady_clock::now();
    std::string_view line(data, count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (startsWithIgnoringCase(line, "http/")) {
        // "HTTP/1.1 404 Not Found": a new response begins (after a redirect or an interim 1xx).
        const size_t codeStart = line.find(' ');
        transfer.status = 0;
        transfer.statusText.clear();
        transfer.hasLocation = false;
        transfer.contentEncoding.clear();
        transfer.contentType.clear();
        if (codeStart != std::string_view::npos) {
            transfer.status = std::strtol(std::string(line.substr(codeStart + 1, 3)).c_str(), nullptr, 10);
            if (line.size() > codeStart + 5) {
                transfer.statusText = line.substr(codeStart + 5);
            }
        }
    } else if (startsWithIgnoringCase(line, "location:")) {
        transfer.hasLocation = true;
        transfer.location = trimmedValue(line.substr(9));
    } else if (startsWithIgnoringCase(line, "content-type:")) {
        transfer.contentType = trimmedValue(line.substr(13));
    } else if (startsWithIgnoringCase(line, "content-encoding:")) {
        if (!transfer.contentEncoding.empty()) {
            transfer.contentEncoding += ',';
        }
        transfer.contentEncoding += line.substr(17);
    } else if (line.empty()) {
        // The end of one response's headers. libcurl goes on with the next response after an interim
        // response or a redirect it follows; any other response is the one whose body is read.
        const bool interim = transfer.status < 200;
        const bool redirect = transfer.status >= 300 && transfer.status < 400 && transfer.hasLocation;
        if (!interim && !redirect) {
            transfer.headersDone = true;
        }
    }
    return count;
}

int RemoteFile::Transfer::onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(self);
    // Compressed bytes count as arrivals too, before any of them decode into body bytes.
    if (downloaded != transfer.arrived) {
        transfer.arrived = downloaded;
        transfer.lastArrival = std::chrono::steady_clock::now();
    }
    return transfer.cancelled() ? 1 : 0;
}

void RemoteFile::Transfer::resume() {
    if (!paused) {
        return;
    }
    if (head > 0) {
        std::memmove(received.data(), received.data() + head, available());
        tail -= head;
        head = 0;
    }
    if (pendingSize > received.size() - tail) {
        received.resize(tail + pendingSize);
    }
    paused = false;
    // libcurl hands the held-back piece to onBody from inside this call, which may pause again.
    const CURLcode code = libcurl().easyPause(easy, CURLPAUSE_CONT);
    if (code != CURLE_OK && !done) {
        done = true;
        result = code;
    }
}

// libcurl's own low-speed limit averages over several seconds and so gives up late; this check gives up
// after exactly the stall time-out without a byte. Only time spent waiting here counts: a caller that is
// slow to read is not a stalled server.
void RemoteFile::Transfer::checkStall(std::chrono::steady_clock::time_point now) const {
    curl_off_t connectTime = 0;
    const bool connected =
        libcurl().easyGetinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
    // Until the connection stands, the connect time-out applies instead.
    if (connected && now - lastArrival >= limits.stallTimeout) {
        throw describeStall(easy, limits);
    }
}

template <typename Ready>
void RemoteFile::Transfer::waitFor(Ready ready) {
    lastArrival = std::max(lastArrival, std::chrono::steady_clock::now());
    for (;;) {
        if (cancelled()) {
            throw InternetError(Kind::Cancelled, "cancelled");
        }
        int running = 0;
        CURLMcode code = libcurl().multiPerform(multi, &running);
        if (code != CURLM_OK) {
            throw InternetError(Kind::Other,
                                std::string("the transfer failed: ") + libcurl().multiStrerror(code));
        }
        int left = 0;
        while (CURLMsg* message = libcurl().multiInfoRead(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
        if (done || ready()) {
            return;
        }
        checkStall(std::chrono::steady_clock::now());
        code = libcurl().multiPoll(multi, nullptr, 0, POLL_INTERVAL_MS, nullptr);
        if (code != CURLM_OK) {
            throw InternetError(Kind::Other,
                                std::string("the transfer failed: ") + libcurl().multiStrerror(code));
        }
    }
}

void RemoteFile::Transfer::fail() const {
    throw describeFailure(easy, result, errorText, location, limits);
}

RemoteFile::RemoteFile(std::unique_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}

RemoteFile::~RemoteFile() = default;

// Copies or decodes received bytes into buffer. May give 0 while bytes remain: the decoder took a header.
size_t RemoteFile::Transfer::take(char* buffer, size_t size) {
    if (!decoder) {
        const size_t count = std::min(size, available());
        std::memcpy(buffer, received.data() + head, count);
        head += count;
        return count;
    }
    size_t consumed = 0;
    try {
        const size_t count = decoder->decode(received.data() + head, available(), consumed, buffer, size);
        head += consumed;
        return count;
    } catch (const ContentDecodingError& error) {
        throw describeUndecodableBody(easy, error.what());
    }
}

size_t RemoteFile::Read(void* buffer, size_t size) {
    Transfer& transfer = *m_transfer;
    if (transfer.easy == nullptr || size == 0) {
        return 0;
    }
    if (transfer.cancelled()) {
        throw InternetError(Kind::Cancelled, "cancelled");
    }
    auto* out = static_cast<char*>(buffer);
    for (;;) {
        if (transfer.decoder && transfer.decoder->finished()) {
            return 0;  // anything after the end of the compressed stream is not body
        }
        // A decoder may still hold output when no input is left.
        if (transfer.available() > 0 || transfer.decoder) {
            const size_t before = transfer.available();
            const size_t count = transfer.take(out, size);
            if (count > 0) {
                return count;
            }
            if (transfer.available() > 0 && transfer.available() < before) {
                continue;  // a header went without output; the body follows
            }
            if (transfer.decoder && transfer.decoder->finished()) {
                return 0;
            }
        }
        if (transfer.done) {
            if (transfer.result != CURLE_OK) {
                transfer.fail();
            }
            if (transfer.decoder && transfer.decoder->started()) {
                throw describeShortBody(transfer.easy, "the compressed body ends early");
            }
            return 0;
        }
        if (transfer.available() == 0) {
            transfer.head = transfer.tail = 0;
        }
        // Counted before resume(), which may hand over the piece libcurl held back: that piece is new.
        const size_t waiting = transfer.available();
        transfer.resume();
        transfer.waitFor([&transfer, waiting] { return transfer.available() > waiting; });
    }
}

void RemoteFile::Close() {
    m_transfer->close();
}

long RemoteFile::statusCode() const {
    return m_transfer->status;
}

const std::string& RemoteFile::statusText() const {
    return m_transfer->statusText;
}

const std::string& RemoteFile::contentType() const {
    return m_transfer->contentType;
}

std::optional<uint64_t> RemoteFile::contentLength() const {
    curl_off_t length = -1;
    if (m_transfer->easy == nullptr ||
        libcurl().easyGetinfo(m_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(length);
}

InternetSession::InternetSession(InternetLimits limits, const std::atomic<bool>* cancel)
    : m_limits(limits), m_cancel(cancel), m_agent(programName()) {}

std::unique_ptr<RemoteFile> InternetSession::OpenURL(std::u16string_view url) {
    initLibraryOnce();
    if (!isWebScheme(urlScheme(url))) {
        return nullptr;
    }
    const std::string encoded = encodeUrl(url);
    const std::string host = hostOf(encoded);
    if (isReservedInvalidHost(host)) {
        throw InternetError(Kind::HostNotFound, "cannot find the host " + host);
    }
    auto transfer = std::make_unique<RemoteFile::Transfer>(m_limits, m_cancel);
    transfer->start(encoded, m_agent);
    transfer->waitFor([&transfer] { return transfer->headersDone || transfer->available() > 0; });
    if (transfer->done && transfer->result != CURLE_OK && !transfer->headersDone &&
        transfer->available() == 0) {
        transfer->fail();
    }
    try {
        transfer->decoder = ContentDecoder::forCoding(transfer->contentEncoding);
    } catch (const ContentDecodingError& error) {
        throw describeUndecodableBody(transfer->easy, error.what());
    }
    return std::unique_ptr<RemoteFile>(new RemoteFile(std::move(transfer)));
}

}  // namespace corvelle
