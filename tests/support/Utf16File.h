#pragma once

#include <string>
#include <string_view>

namespace corvelle::test {

// Text as a UTF-16LE file holds it, byte order mark first.
inline std::string utf16leFile(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

}  // namespace corvelle::test
