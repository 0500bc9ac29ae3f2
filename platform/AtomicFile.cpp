#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace corvelle {

namespace {

mode_t defaultFileMode() {
    // umask can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string errnoText(int error) {
    return std::strerror(error);
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    const std::filesystem::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    // A hidden name in the same folder, so that the final rename never crosses file systems.
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX.part")).string();
    m_fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (m_fd < 0) {
        throw FileError(m_target, "cannot create the file: " + errnoText(errno));
    }
    m_temporary = pattern;
    ::fchmod(m_fd, defaultFileMode());
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            discard();
            throw FileError(m_target, "cannot write the file: " + errnoText(error));
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void AtomicFile::commit() {
    if (m_fd < 0) {
        throw FileError(m_target, "the file was already closed");
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        throw FileError(m_target, "cannot write the file: " + errnoText(error));
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        throw FileError(m_target, "cannot replace the file: " + errnoText(error));
    }
    m_temporary.clear();
}

void AtomicFile::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}  // namespace corvelle
