/*
 * Supplies the transfer tests with reproducible data, chunked bodies, memory readings and an HTTPS
 * server whose certificate no client has reason to trust. The server's constructor creates a key
 * and certificate, writes both as PEM files, loads them and serves on its own thread until the
 * destructor stops it. The memory functions work through Linux's /proc.
 */
#include "tests/transfer/TransferHelpers.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/support/LoopbackServer.h"

namespace corvelle::test {

namespace fs = std::filesystem;

::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t offset = 0;
    // Stops at the end of the shorter text, so when one is a prefix of the other the offset is the
    // shorter length: abc against abcd gives 3.
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) {
        ++offset;
    }
    return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at offset " << offset;
}

std::string patternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // Unsigned arithmetic wraps around by definition, so a given seed yields the same bytes on
    // every run.
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after very few
        // steps.
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string chunk(std::string_view bytes) {
    char size[32];
    // The size is in hexadecimal: abc becomes 3, CRLF, abc, CRLF, and 26 bytes would start with
    // 1a. An empty piece would read as the final chunk and end the body early.
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + std::string(bytes) + "\r\n";
}

std::string chunkedBody(std::initializer_list<std::string_view> chunks) {
    std::string body;
    for (std::string_view piece : chunks) {
        body += chunk(piece);
    }
    return body + "0\r\n\r\n";
}

uint64_t peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The kernel gives the value in kB, hence the factor. stoull skips the leading blanks
            // and stops at the unit. Without such a line the result is 0.
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

namespace {

void writeCertificate(const fs::path& certificatePath, const fs::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (key == nullptr || certificate == nullptr) {
        throw std::runtime_error("cannot make a test certificate");
    }
    // The field counts from zero, so 2 means version 3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    // The name matches, so trust is the only thing wrong with it.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, altName, -1);
    X509_EXTENSION_free(altName);
    // Signing comes last because the signature covers all the fields set above.
    X509_sign(certificate, key, EVP_sha256());

    FILE* file = std::fopen(certificatePath.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
    file = std::fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

}  // namespace

SelfSignedHttpsServer::SelfSignedHttpsServer(const fs::path& folder)
    : m_served(std::make_shared<std::atomic<int>>(0)) {
    // The files must exist before the next statement, which loads them.
    writeCertificate(folder / "server.pem", folder / "server.key");
    m_server = std::make_unique<httplib::SSLServer>((folder / "server.pem").c_str(),
                                                    (folder / "server.key").c_str());
    // The handler holds its own share of the counter.
    m_server->Get("/.*", [served = m_served](const httplib::Request&, httplib::Response& response) {
        ++*served;
        response.set_content("<embed src=\"secret.swf\">", "text/html");
    });
    // Binding before the thread starts fixes the port that url() reports.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (!m_server->is_valid() || m_port <= 0) {
        throw std::runtime_error("cannot start the HTTPS test server");
    }
    m_thread = serveOnThread(*m_server);
}

SelfSignedHttpsServer::~SelfSignedHttpsServer() {
    // Must precede the join, which would otherwise wait for a server that is still listening.
    m_server->stop();
    m_thread.join();
}

std::string SelfSignedHttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

}  // namespace corvelle::test
