#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// A name or an address with what would break a line or a tab-separated record escaped, as ls and find
// write it: a backslash as "\\", a tab as
// "\t", a newline as "\n", a carriage return as "\r", and every other control character (bytes 0x00 to
// 0x1F and 0x7F) as "\" and three octal digits ("\033"). Other bytes, those of UTF-8 included, stay.
std::string escapeField(std::string_view field);

}  // namespace corvelle
