#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cache/CachedMovie.h"
#include "platform/Result.h"

namespace corvelle {

class AtomicFile;

// The bytes of the movie a listed path stands for: a plain file's contents, or the movie a browser cache
// entry holds (its body, decoded), which is never the entry file itself.
class MovieBytes {
public:
    // Opens path for reading; a named pipe is opened without waiting for a writer and then refused. Fails,
    // with a reason that names the file, when it cannot be opened, is not a regular file, or is a cache entry
    // (by its name and place) that holds no whole movie.
    static Result<MovieBytes> open(const std::filesystem::path& path);

    // Holds nothing: what a failed open gives.
    MovieBytes() = default;
    ~MovieBytes();
    MovieBytes(MovieBytes&& other) noexcept;
    MovieBytes& operator=(MovieBytes&&) = delete;
    MovieBytes(const MovieBytes&) = delete;
    MovieBytes& operator=(const MovieBytes&) = delete;

    // The movie's length when it was opened.
    uint64_t size() const { return m_size; }

    // Writes the movie to destination, or stops early once cancel is set. A plain file that became shorter
    // meanwhile gives the bytes it still has. Throws FileError naming the path when reading fails, or when
    // a cache entry no longer holds the movie it held when it was opened; FileError naming the destination
    // when writing fails.
    void copyTo(AtomicFile& destination, const std::atomic<bool>* cancel = nullptr) const;

    // The whole movie in memory, for a preview; the caller looks at size() first. Throws FileError naming
    // the path as copyTo does.
    std::string read() const;

private:
    MovieBytes(std::filesystem::path path, int fd, uint64_t size, std::optional<EntryCheck> entry);

    std::filesystem::path m_path;
    int m_fd = -1;
    uint64_t m_size = 0;
    std::optional<EntryCheck> m_entry;
};

}  // namespace corvelle
