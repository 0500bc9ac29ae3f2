#include "movie/Sha256.h"

#include <stdexcept>
#include <vector>

#include <openssl/evp.h>

#include "movie/ByteSource.h"

namespace corvelle {

struct Sha256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
    if (m_context->digest == nullptr || EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot start a SHA-256 digest");
    }
}

Sha256::~Sha256() = default;

void Sha256::add(const void* data, size_t size) {
    EVP_DigestUpdate(m_context->digest, data, size);
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->digest, digest, &size);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xF];
    }
    return out;
}

std::string sha256OfFile(const std::filesystem::path& file) {
    FileSource source(file);
    Sha256 digest;
    std::vector<char> buffer(256 * 1024);
    for (size_t count = source.read(buffer.data(), buffer.size()); count > 0;
         count = source.read(buffer.data(), buffer.size())) {
        digest.add(buffer.data(), count);
    }
    return digest.hex();
}

}  // namespace corvelle
