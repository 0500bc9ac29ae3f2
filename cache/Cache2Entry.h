#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/CacheEntry.h"
#include "cache/EntryBytes.h"
#include "platform/Result.h"

namespace corvelle {

// Reads an entry file of Firefox's cache2 ("cache2/entries/<40 hex digits>"):
//   the body from offset 0, then the metadata, then the trailer: the metadata's offset (= the body's
//   length) in the last 4 bytes, preceded from version 4 on by the version (4 bytes), in which case the
//   offset's top bit marks an encrypted entry. The metadata: a 4-byte hash, a 2-byte hash per 256 KiB of
//   body, a header of 4-byte numbers (version, fetch count, times, frecency, expiry, key length, and flags
//   from version 2 on), the key and a zero byte, then elements as pairs of zero-ended texts
//   ("response-head", "alt-data", ...).
// All numbers big-endian. When "alt-data" says where other data starts after the body, the body ends
// there. The result fails, and its reason says why, when the file is not such an entry, is encrypted, or
// its parts do not fit together.
Result<CacheEntry> readCache2Entry(EntryBytes& bytes);

// The URL in a cache2 key: what follows the tags ("a,", "O^partitionKey=...,", "~ID,", ...) and their ":".
// Nothing when there is no URL.
std::optional<std::string> urlFromCache2Key(std::string_view key);

}  // namespace corvelle
