#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/CacheEntry.h"
#include "cache/EntryBytes.h"
#include "platform/Result.h"

namespace corvelle {

// Reads a file of Chromium's "simple cache" that holds streams 0 and 1 (its name ends in "_0"):
//   header (24 bytes: magic, version 5, key length, key hash, padding), the key,
//   stream 1 (the body), an end record (24 bytes: magic, flags, CRC-32, size, padding),
//   stream 0 (the response info), the key's SHA-256 when the last record's flags say so, an end record.
// All numbers little-endian. Stream 0 is a pickle: its payload size, the flags (bit 12: the body was cut
// off; bit 31: extra flags follow), two or three times, then the response head as a length and bytes, each
// line ended by a zero byte. The result fails, and its reason says why, when the file is not such an entry
// or its parts do not fit together.
Result<CacheEntry> readSimpleCacheEntry(EntryBytes& bytes);

// The URL in a simple cache key: the key itself, or its last part after the partition's sites
// ("1/0/_dk_SITE SITE URL"), without the "ID/" an upload puts before it. Nothing when there is no URL.
std::optional<std::string> urlFromSimpleCacheKey(std::string_view key);

}  // namespace corvelle
