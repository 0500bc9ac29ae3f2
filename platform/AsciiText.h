#pragma once

#include <algorithm>
#include <string_view>

namespace corvelle {

// Text compared and trimmed as markup and headers are: by their ASCII letters and blanks alone, whatever the
// bytes around them. Inline, as scans ask them of nearly every tag.

// The header value text without the spaces and tabs around it.
inline std::string_view trimmedHeaderText(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether text starts with lowerPrefix, or equals lower, ignoring the case of ASCII letters; the second
// text must be in small letters.
inline bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

inline bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && startsWithIgnoringCase(text, lower);
}

// Whether two texts differ at most in the case of their ASCII letters (names in an INI file, say).
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace corvelle
