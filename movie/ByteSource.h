#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace corvelle {

// Where a movie's bytes come from, read pull-style: a file, a download under way, bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to size bytes into buffer; 0 at the end. Throws (FileError, InternetError) when reading
    // fails.
    virtual size_t read(void* buffer, size_t size) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    size_t read(void* buffer, size_t size) override;

private:
    std::string_view m_bytes;
};

// A file opened for reading; throws FileError naming it when it cannot be opened or read.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    size_t read(void* buffer, size_t size) override;

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

}  // namespace corvelle
