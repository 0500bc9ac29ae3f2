/*
 * Serves byte ranges of an entry from memory or from a file. The file reader keeps a head window,
 * a tail window filled on first need, and one window for other ranges that each such read
 * overwrites. Its const methods fill the mutable fields without a lock, so one object must not be
 * shared between threads.
 */
#include "cache/EntryBytes.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace corvelle {
namespace {

bool inside(uint64_t offset, size_t length, uint64_t size) {
    // Subtracting avoids the overflow offset + length could have: with size 100, offset 90 and
    // length 20, 20 exceeds the 10 left.
    return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<std::string_view> MemoryEntryBytes::read(uint64_t offset, size_t length) {
    if (!inside(offset, length, m_bytes.size())) {
        return std::nullopt;
    }
    return m_bytes.substr(static_cast<size_t>(offset), length);
}

FileEntryBytes::FileEntryBytes(int fd) : m_fd(fd) {
    m_readable = readAt(0, HEAD_WINDOW_SIZE, m_head);
    m_size = m_head.size;
    // A short head means the file ended inside it. Exactly 4096 bytes still need a look at the
    // size.
    m_tailLoaded = m_head.size < HEAD_WINDOW_SIZE;
}

uint64_t FileEntryBytes::size() const {
    loadTail();
    return m_size;
}

void FileEntryBytes::loadTail() const {
    if (m_tailLoaded) {
        return;
    }
    // Set before trying, so a failure is not retried and the size stays the head's.
    m_tailLoaded = true;
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || static_cast<uint64_t>(status.st_size) <= m_head.size) {
        return;
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    // Never overlaps the head: 5000 bytes give a tail from 4096, 10000 bytes one from 5904.
    const uint64_t tailStart = std::max<uint64_t>(size - TAIL_WINDOW_SIZE, m_head.size);
    // When the file became shorter since its size was taken, what lies past the head is not there.
    if (readAt(tailStart, static_cast<size_t>(size - tailStart), m_tail) && m_tail.size == size - tailStart) {
        m_size = size;
    } else {
        m_tail.size = 0;
    }
}

std::optional<std::string_view> FileEntryBytes::read(uint64_t offset, size_t length) {
    if (offset + length <= m_head.size && offset <= m_head.size) {
        return m_head.view().substr(static_cast<size_t>(offset), length);
    }
    loadTail();
    if (!inside(offset, length, m_size)) {
        return std::nullopt;
    }
    const uint64_t tailStart = m_size - m_tail.size;
    if (m_tail.size > 0 && offset >= tailStart) {
        return m_tail.view().substr(static_cast<size_t>(offset - tailStart), length);
    }
    // Ranges between the windows, or straddling the tail's start, are read apart.
    if (!readAt(offset, length, m_other) || m_other.size != length) {
        return std::nullopt;
    }
    return m_other.view();
}

bool FileEntryBytes::readAt(uint64_t offset, size_t length, Window& out) const {
    out.bytes = std::make_unique_for_overwrite<char[]>(length);
    ssize_t n = -1;
    do {
        n = ::pread(m_fd, out.bytes.get(), length, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    out.size = n < 0 ? 0 : static_cast<size_t>(n);
    return n >= 0;
}

}  // namespace corvelle
