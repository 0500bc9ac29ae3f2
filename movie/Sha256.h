#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace corvelle {

// A SHA-256 digest computed piece by piece (OpenSSL's EVP interface).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const void* data, size_t size);
    // The digest in small hexadecimal letters; the object is used up.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// The digest of a whole file; throws FileError naming it when it cannot be read.
std::string sha256OfFile(const std::filesystem::path& file);

}  // namespace corvelle
