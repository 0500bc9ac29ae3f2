#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace corvelle {

struct TagAttribute {
    std::string_view name;   // as written
    std::string_view value;  // raw: character references not yet decoded
};

// What a walk over markup reports.
class MarkupVisitor {
public:
    virtual ~MarkupVisitor() = default;
    // A start tag worth reading: one of embed, object, param, base, or one whose text holds ".swf" in any
    // case. Views into the walked text, valid during the call.
    virtual void onTag(std::string_view name, std::span<const TagAttribute> attributes) = 0;
    // The text of a script element; mayNameMovies: what the function of that name says of it, found on the
    // walk's way over the script.
    virtual void onScript(std::string_view script, bool mayNameMovies) = 0;
};

// The attributes a tag keeps at most; further ones are passed over.
inline constexpr size_t MAX_TAG_ATTRIBUTES = 64;

// Walks markup as a browser's tokenizer would, never backwards: tags with their quoted attribute values (a
// ">" inside quotes ends no tag), the raw text of script, style, title and textarea elements, and comments,
// whose content is skipped as the page never shows or runs it, except the content of a conditional comment
// (<!--[if IE]> ... <![endif]-->) which is read. A tag or comment left open runs to the end of the text.
void walkMarkup(std::string_view text, MarkupVisitor& visitor);

}  // namespace corvelle
