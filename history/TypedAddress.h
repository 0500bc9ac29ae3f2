#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvelle {

// How many typed addresses the address box lists.
inline constexpr size_t TYPED_ADDRESS_LIMIT = 25;

// An address the user typed, into a browser's address bar or into the registry file.
struct TypedAddress {
    // As the user typed it where the browser keeps that, else as the browser stored it (UTF-8).
    std::string address;
    // When it was last typed, in microseconds since 1970 (UTC); 0 when not known.
    int64_t typedAt = 0;
    // Where it comes from: the database or file it was read from.
    std::string source;

    bool operator==(const TypedAddress&) const = default;
};

}  // namespace corvelle
