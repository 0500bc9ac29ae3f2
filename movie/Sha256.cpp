/*
 * Computes SHA-256 through OpenSSL's EVP calls, for data handed over in pieces or for a whole file
 * read in blocks. The constructor starts the digest, add feeds it in order and hex finishes it, so
 * hex comes last and once. The EVP calls go through one table of function pointers that all
 * digests share.
 */
#include "movie/Sha256.h"

#include <stdexcept>
#include <vector>

#include <openssl/evp.h>

#include "movie/ByteSource.h"
#include "platform/SystemLibrary.h"

namespace corvelle {
namespace {

// OpenSSL's digests, from libcrypto opened with the first digest: the program's window needs none of it to
// show, and it is large to load.
struct Digests {
    decltype(&::EVP_MD_CTX_new) contextNew;
    decltype(&::EVP_MD_CTX_free) contextFree;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_DigestInit_ex) init;
    decltype(&::EVP_DigestUpdate) update;
    decltype(&::EVP_DigestFinal_ex) final;
};

// The static is filled once, even when threads race for the first call; if filling it throws, the
// next call tries again.
const Digests& digests() {
    static const Digests functions = [] {
        const SystemLibrary library("libcrypto.so.3");
        Digests found{};
        library.find("EVP_MD_CTX_new", &found.contextNew);
        library.find("EVP_MD_CTX_free", &found.contextFree);
        library.find("EVP_sha256", &found.sha256);
        library.find("EVP_DigestInit_ex", &found.init);
        library.find("EVP_DigestUpdate", &found.update);
        library.find("EVP_DigestFinal_ex", &found.final);
        return found;
    }();
    return functions;
}

}  // namespace

struct Sha256::Context {
    EVP_MD_CTX* digest = digests().contextNew();
    // This also runs when the Sha256 constructor throws, as m_context is built by then;
    // EVP_MD_CTX_free accepts null.
    ~Context() { digests().contextFree(digest); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
    if (m_context->digest == nullptr || digests().init(m_context->digest, digests().sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot start a SHA-256 digest");
    }
}

// Defined here because unique_ptr can delete Context only where the type is complete.
Sha256::~Sha256() = default;

void Sha256::add(const void* data, size_t size) {
    digests().update(m_context->digest, data, size);
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    digests().final(m_context->digest, digest, &size);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half goes first: 0xA7 gives "a7", and the 32 bytes become 64 characters.
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xF];
    }
    return out;
}

std::string sha256OfFile(const std::filesystem::path& file) {
    FileSource source(file);
    Sha256 digest;
    std::vector<char> buffer(256 * 1024);
    // A count of zero ends the loop, so an empty file gets the digest of no bytes.
    for (size_t count = source.read(buffer.data(), buffer.size()); count > 0;
         count = source.read(buffer.data(), buffer.size())) {
        digest.add(buffer.data(), count);
    }
    return digest.hex();
}

}  // namespace corvelle
