/*
 * Turns a failed or stalled transfer into an error value and leaves the throwing to the caller.
 * The curl code picks the kind and the wording, and the curl handle supplies the address and how
 * far the transfer got, so the handle must still hold the failed transfer's state when these
 * functions run. Details that cannot be looked up fall back to general words instead of causing a
 * second failure.
 */
#include "platform/InternetDescribe.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/Curl.h"

namespace corvelle {
namespace {

using Kind = InternetError::Kind;

// "host:port" of the address the transfer was at when it failed (the last redirect target).
std::string serverOf(CURL* easy) {
    // The handle owns this string, so it is read here and not freed.
    char* url = nullptr;
    if (libcurl().easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
        return "the server";
    }
    CURLU* parsed = libcurl().url();
    char* host = nullptr;
    char* port = nullptr;
    std::string server = "the server";
    if (parsed != nullptr && libcurl().urlSet(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        libcurl().urlGet(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        libcurl().urlGet(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        server = std::string(host) + ":" + port;
    }
    // The host and port strings are allocated for the caller and must be freed, but only after
    // being copied into server. Either may still be null when an earlier step failed, which
    // libcurl accepts.
    libcurl().free(host);
    libcurl().free(port);
    libcurl().urlCleanup(parsed);
    return server;
}

// Cuts at the last colon, so a bracketed IPv6 host keeps its own colons: "[::1]:80" gives "[::1]".
// The fallback "the server" has no colon and comes back whole.
std::string hostOf(CURL* easy) {
    const std::string server = serverOf(easy);
    const size_t colon = server.rfind(':');
    return colon == std::string::npos ? server : server.substr(0, colon);
}

bool connected(CURL* easy) {
    // libcurl leaves this time at 0 until a connection is made; a query that fails also counts as
    // not connected.
    curl_off_t connectTime = 0;
    return libcurl().easyGetinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
}

// Whole seconds read as seconds, anything else stays exact: 15000 gives "15 s", 1500 gives "1500
// ms".
std::string seconds(long long milliseconds) {
    if (milliseconds % 1000 == 0) {
        return std::to_string(milliseconds / 1000) + " s";
    }
    return std::to_string(milliseconds) + " ms";
}

}  // namespace

// The text quotes the configured limit, not a measured waiting time.
InternetError describeStall(CURL* easy, const InternetLimits& limits) {
    const auto stall = std::chrono::duration_cast<std::chrono::milliseconds>(limits.stallTimeout);
    return {Kind::TimedOut, "timed out: " + serverOf(easy) + " sent nothing for " + seconds(stall.count())};
}

InternetError describeUndecodableBody(CURL* easy, const std::string& detail) {
    return {Kind::Other, "the body from " + serverOf(easy) + " cannot be decoded: " + detail};
}

InternetError describeShortBody(CURL* easy, const std::string& detail) {
    return {Kind::ShortBody,
            "the connection to " + serverOf(easy) + " ended before the whole body arrived: " + detail};
}

InternetError describeFailure(CURL* easy, CURLcode code, const char* errorText, const std::string& location,
                              const InternetLimits& limits) {
    // The transfer's own error text is more specific, so it wins; the general text for the code
    // stands in when it is null or empty.
    const std::string detail =
        errorText != nullptr && errorText[0] != '\0' ? errorText : libcurl().easyStrerror(code);
    switch (code) {
        // The port plays no part in a name look-up, so only the host is named.
        case CURLE_COULDNT_RESOLVE_HOST:
            return {Kind::HostNotFound, "cannot find the host " + hostOf(easy)};
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {Kind::HostNotFound, "cannot find the proxy: " + detail};
        case CURLE_COULDNT_CONNECT: {
            // Stays 0 when libcurl has no system error to report; the message then uses detail. A
            // refused connection is singled out because it has a kind of its own.
            long osError = 0;
            libcurl().easyGetinfo(easy, CURLINFO_OS_ERRNO, &osError);
            if (osError == ECONNREFUSED) {
                return {Kind::ConnectionRefused,
                        "cannot connect to " + serverOf(easy) + ": connection refused"};
            }
            return {Kind::Other, "cannot connect to " + serverOf(easy) + ": " +
                                     (osError != 0 ? std::strerror(static_cast<int>(osError)) : detail)};
        }
        // libcurl uses one code for both time-outs. Whether a connection was made decides which
        // limit the message quotes: with the defaults, 15 s before it and 30 s after.
        case CURLE_OPERATION_TIMEDOUT:
            if (!connected(easy)) {
                return {Kind::TimedOut, "cannot connect to " + serverOf(easy) + ": no answer within " +
                                            seconds(limits.connectTimeout.count())};
            }
            return describeStall(easy, limits);
        case CURLE_TOO_MANY_REDIRECTS:
            return {Kind::TooManyRedirects, "too many redirects (more than " + std::to_string(MAX_REDIRECTS) +
                                                "), the last to " + location};
        case CURLE_UNSUPPORTED_PROTOCOL:
            // Only a redirect can get here: the first address is checked before it is sent.
            return {Kind::RefusedScheme,
                    "refused a redirect to " + location + ": only http and https addresses are fetched"};
        // These codes share one kind, and detail tells them apart. TLS failures not listed here,
        // such as CURLE_SSL_CONNECT_ERROR, end in the default case as Other.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {Kind::Certificate, "the certificate of " + serverOf(easy) + " is not trusted: " + detail};
        case CURLE_PARTIAL_FILE:
            return describeShortBody(easy, detail);
        case CURLE_ABORTED_BY_CALLBACK:
            return {Kind::Cancelled, "cancelled"};
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return {Kind::Other, "the connection to " + serverOf(easy) + " failed: " + detail};
        case CURLE_URL_MALFORMAT:
            return {Kind::BadAddress, "not a valid web address: " + detail};
        // Codes without a case of their own still name the server and the reason.
        default:
            return {Kind::Other, serverOf(easy) + ": " + detail};
    }
}

}  // namespace corvelle
