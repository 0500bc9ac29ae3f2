/*
 * Makes a single path component of a name by putting "_" for separators and control characters, so
 * "a/b.swf" becomes "a_b.swf".
 */
#include "flash/SafeFileName.h"

#include "platform/Text.h"

namespace corvelle {

namespace {

constexpr size_t MAX_NAME_BYTES = 255;

bool isUnsafe(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == u'/' || c == u'\\';
}

}  // namespace

std::optional<std::u16string> safeFileName(std::u16string_view name) {
    std::u16string safe(name);
    for (char16_t& c : safe) {
        if (isUnsafe(c)) {
            c = u'_';
        }
    }
    // The limit counts UTF-8 bytes: 100 three-byte characters are too long.
    if (safe.empty() || safe == u"." || safe == u".." || wideToUtf8(safe).size() > MAX_NAME_BYTES) {
        return std::nullopt;
    }
    return safe;
}

}  // namespace corvelle
