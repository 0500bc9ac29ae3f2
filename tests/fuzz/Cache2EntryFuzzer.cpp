// Any bytes as a cache2 entry file of Firefox.
#include "cache/Cache2Entry.h"
#include "tests/fuzz/CacheEntryFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return corvelle::fuzz::fuzzCacheEntry(data, size, corvelle::readCache2Entry,
                                          corvelle::CacheEntryKind::Cache2);
}
