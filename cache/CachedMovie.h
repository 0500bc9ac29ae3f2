#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cache/BodyDecoder.h"
#include "cache/CacheEntry.h"
#include "platform/Result.h"

namespace corvelle {

enum class CacheEntryKind { None, SimpleCache, Cache2 };

// The most a coded body may decode to; a bigger one is skipped (a small entry must not fill the memory,
// the disk or the time of the walk).
inline constexpr uint64_t MAX_DECODED_MOVIE_SIZE = uint64_t{256} << 20;

// 16 hexadecimal digits and "_0": the file of a simple cache entry that holds the body.
bool isSimpleCacheEntryName(std::string_view name);
// 40 hexadecimal digits: a cache2 entry.
bool isCache2EntryName(std::string_view name);
// Whether the folder's last two names are "cache2" and "entries"; a trailing "/" is allowed.
bool isCache2EntriesFolder(std::string_view folderPath);
// Whether the folder holds a simple cache's "index" file or "index-dir" folder.
bool hasSimpleCacheIndex(const std::filesystem::path& folder);
// What kind of browser cache entry the file at path is, by its name and its place alone.
CacheEntryKind cacheEntryKindOf(const std::filesystem::path& path);

// The name a cached movie is listed under: the last segment of the URL's path, without query and fragment.
// A URL whose path has no usable last segment (empty, "." or "..", ".swf" alone, or longer than a file name
// may be)
// gets its host's name and ".swf" ("example.com.swf"), or "movie.swf" when it has no host either.
std::string cachedMovieName(std::string_view url);

struct EntryCheck {
    enum class Verdict {
        Movie,      // the entry holds a whole, sane movie
        NotAMovie,  // it holds something else, or a body in a coding that cannot be undone here
        Skipped,    // it is damaged, or holds only part of a movie; problem says which
    };
    Verdict verdict = Verdict::NotAMovie;
    std::string problem;
    std::string name;        // for a movie: cachedMovieName of its URL
    uint64_t movieSize = 0;  // for a movie: its bytes once the body's coding is undone

    // Where the movie lies, and the file's size and time when it was checked, for the copy to compare with.
    CacheEntry entry;
    ContentCoding coding = ContentCoding::Identity;
    uint64_t fileSize = 0;
    timespec modified{};
};

// Reads the entry file open at fd as an entry of kind. A movie is whole when the browser did not mark it cut
// off, the body has the length the response announced, its coding (if any) decodes completely within
// MAX_DECODED_MOVIE_SIZE, and its SWF header is sane for its size. Only a movie's body is read whole; of
// other entries the reading stops at the first bytes of their bodies, and an entry whose body starts as an
// image or a font does (stored as it is) is not read past its first few KiB at all.
EntryCheck checkCacheEntry(int fd, CacheEntryKind kind);

// Hands the movie that check found in the entry open at fd to sink, piece by piece. Fails, saying why, when
// the entry no longer holds that movie: it changed since the check, the body's CRC-32 does not match, or its
// decoding fails. Exceptions from sink pass through.
Result<> streamCachedMovie(int fd, const EntryCheck& check,
                           const std::function<void(std::string_view)>& sink);

}  // namespace corvelle
