#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// The address a scan fetches for what the user typed: "http://" is put in front unless the text already
// begins with exactly "http" (case-sensitive, so "https://..." passes and "HTTP://..." gets the prefix).
// Nothing is trimmed or checked.
std::u16string NormalizeAddress(std::u16string_view address);
std::string NormalizeAddress(std::string_view address);

}  // namespace corvelle
