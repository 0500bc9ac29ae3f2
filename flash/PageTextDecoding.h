#pragma once

#include <string>
#include <string_view>

#include "platform/AsciiText.h"

namespace corvelle {

// The small decodings the deep scan applies to page text. Input and output are the page's narrow bytes;
// characters that an escape or a reference gives by number are written as UTF-8.

// text without the ASCII blanks (space, tab, line breaks, form feed) at either end.
std::string_view trimmedAscii(std::string_view text);

// Appends value with the character references of an attribute value decoded: &amp; &lt; &gt; &quot; &apos;
// &nbsp; and numeric ones (&#39; &#x2F;). Others stay as they are.
void appendCharacterReferencesDecoded(std::string_view value, std::string& out);

// Appends the content of a script string literal with its escapes decoded (\/ \' \n \x41 \u0041 \u{41} and
// a backslash before a line break); an escape that is cut short or unknown gives its characters as written.
void appendScriptEscapesDecoded(std::string_view literal, std::string& out);

// Appends text with each %XX escape decoded, as the value of a query parameter or a flash variable is.
void appendPercentDecoded(std::string_view text, std::string& out);

}  // namespace corvelle
