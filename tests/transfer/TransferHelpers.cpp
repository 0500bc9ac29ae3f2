#include "tests/transfer/TransferHelpers.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include "tests/support/LoopbackServer.h"

namespace corvelle::test {

namespace fs = std::filesystem;

::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t offset = 0;
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) {
        ++offset;
    }
    return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at offset " << offset;
}

std::string patternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string chunk(std::string_view bytes) {
    char size[32];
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

namespace {

int windowBitsOf(Coding coding) {
    switch (coding) {
        case Coding::Gzip:
            return 15 + 16;
        case Coding::Deflate:
            return 15;
        case Coding::RawDeflate:
            break;
    }
    return -15;
}

// Runs deflate over input with the given flush and appends what it writes to out.
void deflateInto(z_stream& stream, std::string_view input, int flush, std::string& out) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        if (deflate(&stream, flush) == Z_STREAM_ERROR) {
            throw std::runtime_error("deflate failed");
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
}

void appendLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string compressionBomb(std::string_view prefix, uint64_t decodedSize, Coding coding) {
    constexpr size_t BLOCK = 1 << 20;
    const std::string spaces(BLOCK, ' ');
    const uint64_t blocks = (decodedSize - prefix.size()) / BLOCK;
    // A raw stream; the wrapping is written by hand, for its check value covers the repeated blocks.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // A full flush forgets the history, so every block of spaces compresses to the same bytes.
    std::string head;
    std::string block;
    std::string tail;
    deflateInto(stream, prefix, Z_FULL_FLUSH, head);
    deflateInto(stream, spaces, Z_FULL_FLUSH, block);
    deflateInto(stream, {}, Z_FINISH, tail);
    deflateEnd(&stream);

    const auto* prefixBytes = reinterpret_cast<const Bytef*>(prefix.data());
    const auto* spaceBytes = reinterpret_cast<const Bytef*>(spaces.data());
    uLong crc = crc32(crc32(0, nullptr, 0), prefixBytes, static_cast<uInt>(prefix.size()));
    uLong adler = adler32(adler32(0, nullptr, 0), prefixBytes, static_cast<uInt>(prefix.size()));
    const uLong blockCrc = crc32(crc32(0, nullptr, 0), spaceBytes, BLOCK);
    const uLong blockAdler = adler32(adler32(0, nullptr, 0), spaceBytes, BLOCK);
    std::string body;
    body.reserve(head.size() + blocks * block.size() + tail.size() + 18);
    if (coding == Coding::Gzip) {
        body.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    } else if (coding == Coding::Deflate) {
        body.append("\x78\xda", 2);
    }
    body += head;
    for (uint64_t i = 0; i < blocks; ++i) {
        body += block;
        crc = crc32_combine(crc, blockCrc, BLOCK);
        adler = adler32_combine(adler, blockAdler, BLOCK);
    }
    body += tail;
    if (coding == Coding::Gzip) {
        appendLittleEndian32(body, static_cast<uint32_t>(crc));
        appendLittleEndian32(body, static_cast<uint32_t>(prefix.size() + blocks * BLOCK));
    } else if (coding == Coding::Deflate) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            body.push_back(static_cast<char>((adler >> shift) & 0xFF));
        }
    }
    return body;
}

uint64_t peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string compressed(std::string_view bytes, Coding coding) {
    z_stream stream{};
    const int windowBits = windowBitsOf(coding);
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

namespace {

void writeCertificate(const fs::path& certificatePath, const fs::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (key == nullptr || certificate == nullptr) {
        throw std::runtime_error("cannot make a test certificate");
    }
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // The name matches, so trust is the only thing wrong with it.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, altName, -1);
    X509_EXTENSION_free(altName);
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
    writeCertificate(folder / "server.pem", folder / "server.key");
    m_server = std::make_unique<httplib::SSLServer>((folder / "server.pem").c_str(),
                                                    (folder / "server.key").c_str());
    m_server->Get("/.*", [served = m_served](const httplib::Request&, httplib::Response& response) {
        ++*served;
        response.set_content("<embed src=\"secret.swf\">", "text/html");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (!m_server->is_valid() || m_port <= 0) {
        throw std::runtime_error("cannot start the HTTPS test server");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

SelfSignedHttpsServer::~SelfSignedHttpsServer() {
    m_server->stop();
    m_thread.join();
}

std::string SelfSignedHttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

}  // namespace corvelle::test
