#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace corvelle {

// Text compared, folded and trimmed as markup, scripts, headers and registry files are: by their ASCII
// letters, digits and blanks alone, whatever the bytes (or UTF-16 units) around them and whatever the
// locale. Inline, as scans ask them of nearly every tag.

template <typename Char>
constexpr Char asciiLower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = asciiLower(c);
    }
    return out;
}

// The value of a hexadecimal digit, either case; -1 for anything else.
template <typename Char>
constexpr int hexDigitValue(Char c) {
    if (c >= Char('0') && c <= Char('9')) {
        return static_cast<int>(c - Char('0'));
    }
    const Char lower = asciiLower(c);
    return lower >= Char('a') && lower <= Char('f') ? static_cast<int>(lower - Char('a')) + 10 : -1;
}

// The blanks of markup: space, tab, line feed, form feed and carriage return.
constexpr bool isMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The blanks of scripts: those of markup and the vertical tab.
constexpr bool isScriptBlank(char c) {
    return isMarkupSpace(c) || c == '\v';
}

// text without the characters around it for which isBlank holds.
template <typename Char, typename Blank>
constexpr std::basic_string_view<Char> trimmed(std::basic_string_view<Char> text, Blank isBlank) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The header value text without the spaces and tabs around it.
inline std::string_view trimmedHeaderText(std::string_view text) {
    return trimmed(text, [](char c) { return c == ' ' || c == '\t'; });
}

namespace ascii {

template <typename Char>
constexpr bool startsWithIgnoringCase(std::basic_string_view<Char> text,
                                      std::basic_string_view<Char> lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (asciiLower(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace ascii

// Whether text starts with lowerPrefix, or equals lower, ignoring the case of ASCII letters; the second
// text must be in small letters.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    return ascii::startsWithIgnoringCase(text, lowerPrefix);
}
constexpr bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view lowerPrefix) {
    return ascii::startsWithIgnoringCase(text, lowerPrefix);
}
constexpr bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && startsWithIgnoringCase(text, lower);
}
constexpr bool equalsIgnoringCase(std::u16string_view text, std::u16string_view lower) {
    return text.size() == lower.size() && startsWithIgnoringCase(text, lower);
}

// Whether two texts differ at most in the case of their ASCII letters (names in an INI file, say).
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace corvelle
