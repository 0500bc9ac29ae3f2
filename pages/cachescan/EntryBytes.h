#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// Random access to the bytes of a browser cache entry: a file, or bytes in memory (tests, fuzzers). The
// entry readers ask for small ranges only (headers, keys, metadata); the body is streamed apart.
class EntryBytes {
public:
    virtual ~EntryBytes() = default;
    virtual uint64_t size() const = 0;
    // The bytes [offset, offset + length), valid until the next read; nothing when the range does not lie
    // wholly inside, or cannot be read.
    virtual std::optional<std::string_view> read(uint64_t offset, size_t length) = 0;
};

class MemoryEntryBytes final : public EntryBytes {
public:
    explicit MemoryEntryBytes(std::string_view bytes) : m_bytes(bytes) {}
    uint64_t size() const override { return m_bytes.size(); }
    std::optional<std::string_view> read(uint64_t offset, size_t length) override;

private:
    std::string_view m_bytes;
};

// An entry file open at a descriptor, of a size taken once. Its first and last few KiB are read with the
// first request, in at most two reads, since that is where both formats keep all the readers look at
// for an entry that holds no movie.
class FileEntryBytes final : public EntryBytes {
public:
    FileEntryBytes(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    uint64_t size() const override { return m_size; }
    std::optional<std::string_view> read(uint64_t offset, size_t length) override;

private:
    bool readAt(uint64_t offset, size_t length, std::string& out) const;
    bool loadEnds();

    int m_fd;
    uint64_t m_size;
    bool m_endsLoaded = false;
    bool m_endsRead = false;
    std::string m_head;  // the whole file when it is small
    std::string m_tail;
    std::string m_other;
};

inline uint32_t littleEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    }
    return value;
}

inline uint64_t littleEndian64(std::string_view bytes, size_t at) {
    return littleEndian32(bytes, at) | uint64_t{littleEndian32(bytes, at + 4)} << 32;
}

inline uint32_t bigEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

}  // namespace corvelle
