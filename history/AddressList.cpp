/*
 * Reduces addresses to comparable keys and builds lists of typed addresses in which a key appears
 * once. The collector, newestFirst and mergeTypedAddresses all keep the first entry that brings a
 * key and drop later ones, so the order of their input decides which time and source survive. That
 * is why newestFirst sorts before it hands over to mergeTypedAddresses.
 */
#include "history/AddressList.h"

#include <algorithm>

#include "platform/Address.h"
#include "platform/AsciiText.h"

namespace corvelle {
namespace {

// Longer than any address typed by hand; browsers keep data: URLs and the like far longer.
constexpr size_t MAX_ADDRESS_BYTES = 2048;

}  // namespace

std::string addressKey(std::string_view address) {
    std::string key = NormalizeAddress(address);
    const size_t separator = key.find("://");
    if (separator == std::string::npos) {
        return key;
    }
    const size_t hostStart = separator + 3;
    const size_t hostEnd = std::min(key.find_first_of("/?#", hostStart), key.size());
    // Lowering stops at hostEnd because paths and queries may be case-sensitive: /A and /a stay
    // two addresses.
    std::transform(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(hostEnd), key.begin(),
                   asciiLower<char>);
    if (hostEnd == key.size() || key[hostEnd] != '/') {
        key.insert(hostEnd, 1, '/');
    }
    return key;
}

bool isListableAddress(std::string_view url) {
    const size_t hostStart = startsWithIgnoringCase(url, "http://")    ? 7
                             : startsWithIgnoringCase(url, "https://") ? 8
                                                                       : 0;
    if (hostStart == 0 || url.size() == hostStart || url.size() > MAX_ADDRESS_BYTES) {
        return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool typedTextLeadsTo(std::string_view typed, std::string_view url) {
    if (typed.empty()) {
        return false;
    }
    const std::string fetched = NormalizeAddress(typed);
    return fetched == url ||
           (url.size() == fetched.size() + 1 && url.starts_with(fetched) && url.back() == '/');
}

void TypedAddressCollector::add(std::string_view shown, std::string_view url, int64_t typedAt) {
    // The key is stored last, so an address refused by the first two tests leaves no key behind.
    if (full() || !isListableAddress(url) || !m_keys.insert(addressKey(shown)).second) {
        return;
    }
    m_addresses.push_back(TypedAddress{std::string(shown), typedAt, m_source});
}

std::vector<TypedAddress> newestFirst(std::vector<TypedAddress> addresses, size_t limit) {
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const TypedAddress& a, const TypedAddress& b) { return a.typedAt > b.typedAt; });
    return mergeTypedAddresses({}, addresses, limit);
}

std::vector<TypedAddress> mergeTypedAddresses(const std::vector<TypedAddress>& own,
                                              const std::vector<TypedAddress>& browsers, size_t limit) {
    std::vector<TypedAddress> merged;
    std::unordered_set<std::string> keys;
    for (const auto* list : {&own, &browsers}) {
        for (const TypedAddress& address : *list) {
            // Tested before each entry, so a limit of 0 gives an empty list.
            if (merged.size() >= limit) {
                return merged;
            }
            if (keys.insert(addressKey(address.address)).second) {
                merged.push_back(address);
            }
        }
    }
    return merged;
}

}  // namespace corvelle
