/*
 * Reads the numbered typed-address values from the registry into a list. A key that cannot be
 * opened gives an empty list, and problem is written only for a bad registry file.
 */
#include "history/RegistryTypedUrls.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Registry.h"

namespace corvelle {
namespace {

constexpr size_t TYPED_URL_BUFFER_SIZE = 1024;

}  // namespace

std::vector<std::string> registryTypedUrls(std::string* problem) {
    std::vector<std::string> urls;
    RegistryKey key;
    const RegistryStatus opened = key.open(TYPED_URLS_KEY);
    if (opened == RegistryStatus::BadFile && problem != nullptr) {
        *problem = key.problem();
    }
    if (opened != RegistryStatus::Success) {
        return urls;
    }
    for (int number = 1; number <= TYPED_URL_LIMIT; ++number) {
        std::array<char, TYPED_URL_BUFFER_SIZE> buffer;
        buffer[0] = '\0';
        // Set anew for each value, since the query gets a pointer to it.
        auto size = static_cast<uint32_t>(buffer.size());
        if (key.queryValueAnsi("url" + std::to_string(number), nullptr, buffer.data(), &size) !=
            RegistryStatus::Success) {
            break;
        }
        // The text ends at the first NUL, or at the reported size or the buffer's end if none
        // comes earlier.
        urls.emplace_back(buffer.data(), strnlen(buffer.data(), std::min<size_t>(size, buffer.size())));
    }
    return urls;
}

}  // namespace corvelle
