#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "history/TypedAddress.h"

namespace corvelle {

// What makes two typed addresses the same: the address a scan fetches for each (see NormalizeAddress),
// its scheme and host in small letters and "/" for an empty path, so that "example.com" and
// "http://Example.com/" are one.
std::string addressKey(std::string_view address);

// Whether a browser's address may be listed: http or https, no control characters (nobody types those)
// and not longer than any address a user types.
bool isListableAddress(std::string_view url);

// Whether what the user typed leads a scan to url: the scan puts "http://" in front of it, and the browser
// may have added the "/" of an empty path.
bool typedTextLeadsTo(std::string_view typed, std::string_view url);

// Gathers a browser's typed addresses, newest first: each address once, at most limit of them.
class TypedAddressCollector {
public:
    TypedAddressCollector(size_t limit, std::string source) : m_limit(limit), m_source(std::move(source)) {}

    // Takes an address (as it is to be shown, and the URL the browser stored) unless it cannot be listed or
    // is there already.
    void add(std::string_view shown, std::string_view url, int64_t typedAt);
    bool full() const { return m_addresses.size() >= m_limit; }
    std::vector<TypedAddress> take() { return std::move(m_addresses); }

private:
    size_t m_limit;
    std::string m_source;
    std::vector<TypedAddress> m_addresses;
    std::unordered_set<std::string> m_keys;
};

// The addresses of several browsers and profiles as one list: newest first (earlier lists first among
// equal times), each address once, at most limit.
std::vector<TypedAddress> newestFirst(std::vector<TypedAddress> addresses, size_t limit);

// The address box's list: the user's own list (the registry file's, in its order) first, then the
// browsers' addresses (already newest first) that are not in it, each address once, at most limit.
std::vector<TypedAddress> mergeTypedAddresses(const std::vector<TypedAddress>& own,
                                              const std::vector<TypedAddress>& browsers, size_t limit);

}  // namespace corvelle
