#include "pages/cachescan/CopyFlashFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"

namespace corvelle {
namespace {

// What one copy_file_range call asks for; the kernel copies in its own steps, so this only bounds a call,
// and with it how long a cancel request waits.
constexpr uint64_t KERNEL_COPY_CHUNK_SIZE = uint64_t{64} << 20;
// The buffer for copying through user space, where the kernel cannot copy between the two files.
constexpr size_t COPY_CHUNK_SIZE = size_t{1} << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a regular file for reading. A named pipe is opened without waiting for a writer and then refused.
int openSource(const std::filesystem::path& source, std::string& reason) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = source.string() + ": " + errnoText(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = source.string() + ": not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

uint64_t copyFileContents(int source, const std::filesystem::path& sourcePath, AtomicFile& destination,
                          uint64_t length, const std::atomic<bool>* cancel) {
    uint64_t copied = 0;
    // The kernel copies without the bytes passing through here, as cp does. Where it cannot (another file
    // system, a special file) or reports an error or an early end, plain reads and writes take over: they
    // tell a read error from a write error, and confirm the end.
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    while (copied < length && (cancel == nullptr || !cancel->load())) {
        if (kernelCopy) {
            const auto chunk = static_cast<size_t>(std::min(length - copied, KERNEL_COPY_CHUNK_SIZE));
            const ssize_t n =
                ::copy_file_range(source, nullptr, destination.fileDescriptor(), nullptr, chunk, 0);
            if (n > 0) {
                copied += static_cast<uint64_t>(n);
            } else if (n == 0 || errno != EINTR) {
                kernelCopy = false;
            }
            continue;
        }
        if (!buffer) {
            buffer = std::make_unique<char[]>(COPY_CHUNK_SIZE);
        }
        const auto chunk = static_cast<size_t>(std::min<uint64_t>(length - copied, COPY_CHUNK_SIZE));
        const ssize_t n = ::read(source, buffer.get(), chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(sourcePath, "cannot read the file: " + errnoText(errno));
        }
        if (n == 0) {
            break;
        }
        destination.write(buffer.get(), static_cast<size_t>(n));
        copied += static_cast<uint64_t>(n);
    }
    return copied;
}

Result<> CopyFlashFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::atomic<bool>* cancel) {
    std::string reason;
    const Descriptor input(openSource(source, reason));
    if (input.get() < 0) {
        return Result<>::failed(reason, READ_FILE_FAILURE_MESSAGE);
    }
    std::error_code error;
    if (std::filesystem::is_directory(destination, error)) {
        return Result<>::failed(destination.string() + ": is a folder", WRITE_FILE_FAILURE_MESSAGE);
    }
    std::optional<AtomicFile> output;
    try {
        output.emplace(destination);
    } catch (const FileError& creating) {
        return Result<>::failed(creating.what(), WRITE_FILE_FAILURE_MESSAGE);
    }
    struct stat status {};
    if (::fstat(input.get(), &status) != 0) {
        throw FileError(source, "cannot read the file: " + errnoText(errno));
    }
    copyFileContents(input.get(), source, *output, static_cast<uint64_t>(status.st_size), cancel);
    if (cancel != nullptr && cancel->load()) {
        return Result<>::cancelled("cancelled");  // output's temporary file goes with it
    }
    output->commit();
    return Result<>::done();
}

}  // namespace corvelle
