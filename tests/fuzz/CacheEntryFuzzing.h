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

namespace corvelle::fuzz {

using EntryReader = std::optional<CacheEntry> (*)(EntryBytes&, std::string&);

inline int fuzzCacheEntry(const uint8_t* data, size_t size, EntryReader reader, CacheEntryKind kind) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MemoryEntryBytes memory(bytes);
    std::string problem;
    const auto entry = reader(memory, problem);
    // A refusal always says why; an entry's body lies inside the file and its URL is one.
    if (entry ? (entry->bodyOffset > size || entry->bodyLength > size - entry->bodyOffset ||
                 !isStoredUrl(entry->url))
              : problem.empty()) {
        std::abort();
    }

    static const int fd = ::memfd_create("entry", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    const EntryCheck check = checkCacheEntry(fd, kind);
    if (check.verdict == EntryCheck::Verdict::Movie) {
        uint64_t streamed = 0;
        const auto failure =
            streamCachedMovie(fd, check, [&streamed](std::string_view piece) { streamed += piece.size(); });
        // The listing and the copy agree: what was listed as a movie of some size streams as that many bytes,
        // unless the body fails its checksum, which only the copy reads for a body stored as it is.
        if ((!failure && streamed != check.movieSize) ||
            (failure && *failure != "the body does not match its checksum")) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace corvelle::fuzz
