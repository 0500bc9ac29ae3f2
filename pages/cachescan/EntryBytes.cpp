/*
 * Serves byte ranges of a cache entry, either from a view in memory or through a file descriptor.
 * Both readers check the range against the size first, and the later arithmetic relies on that.
 * The file reader answers from its head or tail window when one of them holds the whole range;
 * other ranges are read into m_other, which the next such read overwrites.
 */
#include "pages/cachescan/EntryBytes.h"

#include <cerrno>

#include <unistd.h>

namespace corvelle {
namespace {

constexpr size_t END_WINDOW_SIZE = 4096;

bool inside(uint64_t offset, size_t length, uint64_t size) {
    // Subtracting after the first test cannot wrap, while offset + length could. With size 10,
    // offset 8 allows a length up to 2, and offset 10 allows 0.
    return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<std::string_view> MemoryEntryBytes::read(uint64_t offset, size_t length) {
    if (!inside(offset, length, m_bytes.size())) {
        return std::nullopt;
    }
    return m_bytes.substr(static_cast<size_t>(offset), length);
}

std::optional<std::string_view> FileEntryBytes::read(uint64_t offset, size_t length) {
    if (!inside(offset, length, m_size) || !loadEnds()) {
        return std::nullopt;
    }
    if (offset + length <= m_head.size()) {
        return std::string_view(m_head).substr(static_cast<size_t>(offset), length);
    }
    const uint64_t tailStart = m_size - m_tail.size();
    if (!m_tail.empty() && offset >= tailStart) {
        return std::string_view(m_tail).substr(static_cast<size_t>(offset - tailStart), length);
    }
    if (!readAt(offset, length, m_other)) {
        return std::nullopt;
    }
    return std::string_view(m_other);
}

bool FileEntryBytes::readAt(uint64_t offset, size_t length, std::string& out) const {
    out.resize(length);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The file became shorter than its size taken at the start: the reader sees a damaged entry.
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileEntryBytes::loadEnds() {
    if (!m_endsLoaded) {
        // Set before reading, so a failure is remembered and later reads give nothing without
        // trying again.
        m_endsLoaded = true;
        // Up to 8192 bytes, one read covers the file and m_tail stays empty. At 8193 the tail
        // starts at 4097, so byte 4096 is in neither window.
        const bool small = m_size <= 2 * END_WINDOW_SIZE;
        m_endsRead = small ? readAt(0, static_cast<size_t>(m_size), m_head)
                           : readAt(0, END_WINDOW_SIZE, m_head) &&
                                 readAt(m_size - END_WINDOW_SIZE, END_WINDOW_SIZE, m_tail);
        if (!m_endsRead) {
            m_head.clear();
            m_tail.clear();
        }
    }
    return m_endsRead;
}

}  // namespace corvelle
