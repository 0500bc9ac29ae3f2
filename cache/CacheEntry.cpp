/*
 * A URL is accepted by its form alone: a scheme that starts with a letter, "://", and no byte
 * outside printable ASCII.
 */
#include "cache/CacheEntry.h"

namespace corvelle {
namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool isStoredUrl(std::string_view text) {
    const size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0 || !isLetter(text[0])) {
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i])) {
            return false;
        }
    }
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and the first test catches them.
        if (c <= ' ' || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace corvelle
