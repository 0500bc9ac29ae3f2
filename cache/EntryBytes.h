#pragma once

#include <cstdint>
#include <memory>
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

// An entry file open at a descriptor. Its first HEAD_WINDOW_SIZE bytes are read at once, in one call: the
// start of the body lies there, and a file that ends inside them is known whole. Of a longer file the size
// is taken, and the last TAIL_WINDOW_SIZE bytes read, only when something past the head is asked for, since
// that is where both formats keep the response's head. Other ranges are read when asked for.
class FileEntryBytes final : public EntryBytes {
public:
    static constexpr size_t HEAD_WINDOW_SIZE = 4 * 1024;
    static constexpr size_t TAIL_WINDOW_SIZE = 4 * 1024;

    explicit FileEntryBytes(int fd);
    // False when the descriptor could not be read as a file (a folder, a pipe, an error).
    bool readable() const { return m_readable; }
    // The file's first bytes: all of it when it is shorter than the head window.
    std::string_view head() const { return m_head.view(); }
    uint64_t size() const override;
    std::optional<std::string_view> read(uint64_t offset, size_t length) override;

private:
    // Bytes read from the file; not cleared before they are read, since most of a large window never is.
    struct Window {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        std::string_view view() const { return {bytes.get(), size}; }
    };

    // Reads up to length bytes at offset into out, one call: a regular file reads short only at its end.
    // False on an error.
    bool readAt(uint64_t offset, size_t length, Window& out) const;
    // Takes the size of a file longer than the head, and reads its tail.
    void loadTail() const;

    int m_fd;
    bool m_readable = false;
    Window m_head;
    mutable bool m_tailLoaded = false;
    mutable uint64_t m_size = 0;
    mutable Window m_tail;
    Window m_other;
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
