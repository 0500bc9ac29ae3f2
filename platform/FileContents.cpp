#include "platform/FileContents.h"

#include <algorithm>
#include <cerrno>
#include <memory>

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

}  // namespace corvelle
