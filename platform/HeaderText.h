#pragma once

#include <cctype>
#include <string_view>

namespace corvelle {

// The header value text without the spaces and tabs around it.
inline std::string_view trimmedHeaderText(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether text equals lowerCase, whatever the letter case of text (lowerCase is given in lower case): how
// header names and content codings compare.
inline bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerCase[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace corvelle
