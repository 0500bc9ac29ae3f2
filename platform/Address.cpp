/*
 * Puts the scheme in front of an address through one template, so that narrow and UTF-16 text
 * follow the same rule.
 */
#include "platform/Address.h"

namespace corvelle {

namespace {

template <typename Char>
std::basic_string<Char> normalized(std::basic_string_view<Char> address) {
    static constexpr Char HTTP[] = {'h', 't', 't', 'p', ':', '/', '/', '\0'};
    if (address.substr(0, 4) == std::basic_string_view<Char>(HTTP, 4)) {
        return std::basic_string<Char>(address);
    }
    return HTTP + std::basic_string<Char>(address);
}

}  // namespace

std::u16string NormalizeAddress(std::u16string_view address) {
    return normalized(address);
}

std::string NormalizeAddress(std::string_view address) {
    return normalized(address);
}

}  // namespace corvelle
