// Any bytes as a simple cache "_0" file of Chromium.
#include "cache/SimpleCacheEntry.h"
#include "tests/fuzz/CacheEntryFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return corvelle::fuzz::fuzzCacheEntry(data, size, corvelle::readSimpleCacheEntry,
                                          corvelle::CacheEntryKind::SimpleCache);
}
