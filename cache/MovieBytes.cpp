/*
 * Gives out a movie's bytes through one open descriptor, whether the path is a plain file or a
 * browser's cache entry. Opening decides between the two and leaves m_entry empty for a plain
 * file; copying and reading branch on that alone. The descriptor belongs to the object and stays
 * open until it is destroyed, so the path is kept for messages and not opened again.
 */
#include "cache/MovieBytes.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

namespace corvelle {

MovieBytes::MovieBytes(std::filesystem::path path, int fd, uint64_t size, std::optional<EntryCheck> entry)
    : m_path(std::move(path)), m_fd(fd), m_size(size), m_entry(std::move(entry)) {}

MovieBytes::MovieBytes(MovieBytes&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_fd(other.m_fd),
      m_size(other.m_size),
      m_entry(std::move(other.m_entry)) {
    // Ownership moves with the number: without this, the moved-from object's destructor would
    // close the descriptor the new object still reads from.
    other.m_fd = -1;
}

MovieBytes::~MovieBytes() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Result<MovieBytes> MovieBytes::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Result<MovieBytes>::failed(path.string() + ": " + errnoText(errno));
    }
    struct stat status {};
    // Until a MovieBytes is built nothing owns fd, so each refusal from here on has to close it by
    // hand.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Result<MovieBytes>::failed(path.string() + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const CacheEntryKind kind = cacheEntryKindOf(path);
    if (kind == CacheEntryKind::None) {
        return Result<MovieBytes>::done(
            MovieBytes(path, fd, static_cast<uint64_t>(status.st_size), std::nullopt));
    }
    EntryCheck check = checkCacheEntry(fd, kind);
    if (check.verdict != EntryCheck::Verdict::Movie) {
        ::close(fd);
        return Result<MovieBytes>::failed(
            path.string() + ": " +
            (check.problem.empty() ? std::string("the cache entry holds no Flash movie") : check.problem));
    }
    // Copied out first, because the arguments of the call below are evaluated in no fixed order
    // and check may already be moved from.
    const uint64_t size = check.movieSize;
    return Result<MovieBytes>::done(MovieBytes(path, fd, size, std::move(check)));
}

void MovieBytes::copyTo(AtomicFile& destination, const std::atomic<bool>* cancel) const {
    if (!m_entry) {
        copyFileContents(m_fd, m_path, destination, m_size, cancel);
        return;
    }
    // An entry's movie comes in pieces; a cancel is looked at between them and ends the copy there.
    struct Cancelled {};
    try {
        const Result<> streamed =
            streamCachedMovie(m_fd, *m_entry, [&destination, cancel](std::string_view piece) {
                if (cancel != nullptr && cancel->load()) {
                    // Throwing is how the callback ends the stream. The catch below swallows it,
                    // so copyTo returns normally with destination incomplete, and the caller has
                    // to look at cancel itself.
                    throw Cancelled{};
                }
                destination.write(piece.data(), piece.size());
            });
        if (!streamed.ok()) {
            throw FileError(m_path, streamed.reason);
        }
    } catch (const Cancelled&) {
    }
}

std::string MovieBytes::read() const {
    std::string movie;
    movie.reserve(static_cast<size_t>(m_size));
    if (m_entry) {
        const Result<> streamed =
            streamCachedMovie(m_fd, *m_entry, [&movie](std::string_view piece) { movie.append(piece); });
        if (!streamed.ok()) {
            throw FileError(m_path, streamed.reason);
        }
        return movie;
    }
    char buffer[64 * 1024];
    for (uint64_t offset = 0; offset < m_size;) {
        // pread leaves the descriptor's position alone, so read() can be repeated. The request is
        // capped at the length seen on opening: 100000 bytes come as at most 65536 and then 34464,
        // and bytes added to the file since are ignored.
        const ssize_t count = ::pread(m_fd, buffer, std::min<uint64_t>(sizeof buffer, m_size - offset),
                                      static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(m_path, "cannot read the file: " + errnoText(errno));
        }
        if (count == 0) {
            break;  // the file became shorter: the bytes it still has
        }
        movie.append(buffer, static_cast<size_t>(count));
        offset += static_cast<uint64_t>(count);
    }
    return movie;
}

}  // namespace corvelle
