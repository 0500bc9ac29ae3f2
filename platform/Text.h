#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// Narrow text from outside (page bytes, registry values, file names) is taken as UTF-8 when the whole
// text is valid UTF-8, and otherwise as Windows-1252, byte by byte. Bytes below 0x80 keep their values
// either way, so markup and URL syntax survive whatever the page's real encoding is.
std::u16string ansiToWide(std::string_view bytes);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(std::u16string_view text);

// True when the bytes form valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace corvelle
