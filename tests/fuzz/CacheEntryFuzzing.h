#pragma once

// What both entry fuzzers check: the reader on the bytes in memory, then the whole listing and copying path
// on the same bytes as a file.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "cache/CacheEntry.h"
#include "cache/CachedMovie.h"
#include "cache/EntryBytes.h"
#include "platform/Result.h"

namespace corvelle::fuzz {

using EntryReader = Result<CacheEntry> (*)(EntryBytes&);

inline int fuzzCacheEntry(const uint8_t* data, size_t size, EntryReader reader, CacheEntryKind kind) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MemoryEntryBytes memory(bytes);
    const Result<CacheEntry> read = reader(memory);
    const CacheEntry& entry = read.value;
    // A refusal always says why; an entry's body lies inside the file and its URL is one.
    if (read.ok() ? (entry.bodyOffset > size || entry.bodyLength > size - entry.bodyOffset ||
                     !isStoredUrl(entry.url))
                  : read.reason.empty()) {
        std::abort();
    }

    static const int fd = ::memfd_create("entry", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    const EntryCheck check = checkCacheEntry(fd, kind);
    if (check.verdict == EntryCheck::Verdict::Movie) {
        uint64_t streamed = 0;
        const Result<> streaming =
            streamCachedMovie(fd, check, [&streamed](std::string_view piece) { streamed += piece.size(); });
        // The listing and the copy agree: what was listed as a movie of some size streams as that many bytes,
        // unless the body fails its checksum, which only the copy reads for a body stored as it is.
        if ((streaming.ok() && streamed != check.movieSize) ||
            (!streaming.ok() && streaming.reason != "the body does not match its checksum")) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace corvelle::fuzz
