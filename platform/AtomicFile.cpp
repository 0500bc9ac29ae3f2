#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace corvelle {

namespace {

// The temporary file's name: short and of its own, so that a target name of up to 255 bytes (what a
// folder entry may hold) still leaves room for it.
constexpr std::string_view TEMPORARY_PREFIX = ".corvelle-";
constexpr std::string_view TEMPORARY_SUFFIX = ".part";
constexpr size_t RANDOM_LETTERS = 6;
constexpr int NAME_ATTEMPTS = 100;

std::string temporaryName() {
    static constexpr std::string_view LETTERS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(TEMPORARY_PREFIX);
    for (size_t i = 0; i < RANDOM_LETTERS; ++i) {
        name += LETTERS[::arc4random_uniform(static_cast<uint32_t>(LETTERS.size()))];
    }
    name += TEMPORARY_SUFFIX;
    return name;
}

}  // namespace

std::string errnoText(int error) {
    return std::strerror(error);
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    const std::filesystem::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    // A hidden name in the same folder, so that the final rename never crosses file systems. Created
    // with mode 0666 as any new file is: the kernel applies the umask, which is never read or changed
    // here (changing it would race with the other threads that create files).
    // The temporary name always fits, so a name that cannot would fail only at the rename, after all
    // the work: refuse it now, as creating it directly would.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (m_target.filename().native().size() > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX)) {
        throw FileError(m_target, "cannot create the file: " + errnoText(ENAMETOOLONG));
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && error == EEXIST; ++attempt) {
        std::filesystem::path candidate = folder / temporaryName();
        m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0) {
            m_temporary = std::move(candidate);
            return;
        }
        error = errno;
    }
    throw FileError(m_target, "cannot create the file: " + errnoText(error));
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
