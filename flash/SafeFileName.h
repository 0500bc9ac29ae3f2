#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// A file name taken from a web address, made safe to create inside a chosen folder: path separators ("/"
// and "\") and control characters become "_". A name that is empty, "." or ".." after that has no safe
// form, and gives nothing; so does a name longer than a folder entry may be (255 bytes in UTF-8).
std::optional<std::u16string> safeFileName(std::u16string_view name);

}  // namespace corvelle
