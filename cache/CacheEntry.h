#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cache/ResponseHead.h"

namespace corvelle {

// What a browser cache entry holds, as its reader found it: the response's URL and head, and where its body
// lies in the entry file. The body is as the server sent it, content coding and all.
struct CacheEntry {
    std::string url;
    ResponseHead head;
    uint64_t bodyOffset = 0;
    uint64_t bodyLength = 0;
    bool truncated = false;           // the browser marked the body as cut off
    std::optional<uint32_t> bodyCrc;  // the body's CRC-32, where the format keeps one
};

// Both readers refuse keys and metadata beyond these sizes, so that an entry never makes them hold more.
inline constexpr size_t MAX_ENTRY_KEY_SIZE = size_t{1} << 20;
inline constexpr size_t MAX_ENTRY_METADATA_SIZE = size_t{4} << 20;

// Whether text is a URL as the browsers store them: a scheme, "://", and printable ASCII without spaces.
bool isStoredUrl(std::string_view text);

}  // namespace corvelle
