#include "movie/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace corvelle {

size_t MemorySource::read(void* buffer, size_t size) {
    const size_t count = std::min(size, m_bytes.size());
    if (count == 0) {
        return 0;  // an empty view may have no data at all, which memcpy may not be given
    }
    std::memcpy(buffer, m_bytes.data(), count);
    m_bytes.remove_prefix(count);
    return count;
}

FileSource::FileSource(const std::filesystem::path& path) : m_path(path) {
    // O_NONBLOCK keeps a named pipe from waiting for a writer; it is refused below like any non-file.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        throw FileError(path, "cannot open the file: " + errnoText(errno));
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_fd);
        throw FileError(path, "not a regular file");
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

FileSource::~FileSource() {
    ::close(m_fd);
}

size_t FileSource::read(void* buffer, size_t size) {
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, size);
        if (count >= 0) {
            return static_cast<size_t>(count);
        }
        if (errno != EINTR) {
            throw FileError(m_path, "cannot read the file: " + errnoText(errno));
        }
    }
}

}  // namespace corvelle
