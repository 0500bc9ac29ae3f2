#pragma once

#include <stdexcept>
#include <string>

namespace corvelle {

// A web address could not be opened or read. what() says what failed and why, in words a user can read
// ("cannot connect to 127.0.0.1:4321: connection refused"); kind() lets a caller tell the cases apart.
class InternetError : public std::runtime_error {
public:
    enum class Kind {
        HostNotFound,
        ConnectionRefused,
        TimedOut,
        TooManyRedirects,
        RefusedScheme,  // a redirect to something other than http or https
        Certificate,    // the server's certificate is not trusted
        ShortBody,      // the connection ended before the announced length arrived
        Cancelled,
        BadAddress,  // the address cannot be sent as it is (control characters, malformed)
        Other,
    };

    InternetError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

}  // namespace corvelle
