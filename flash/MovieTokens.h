#pragma once

#include <string_view>
#include <vector>

namespace corvelle {

// How a text that may name movies is cut into references.
enum class TextKind {
    Address,    // an address attribute (src, href, data, ...): the value is one address, spaces and all
    Words,      // script strings and other attribute values: spaces and punctuation end a reference
    Variables,  // flash variables: name=value pairs joined by "&"
};

// Marks a part of a text whose value the page does not give (a variable set elsewhere). A reference never
// reaches back over it, nor over the ">" that ends a server template expression (<%=path%>): one that starts
// right after such a part has an unknown beginning and counts only when it is absolute on its own.
inline constexpr char UNKNOWN_PART = '\x01';

// A reference whose path ends in ".swf", in any case, as a text names it.
struct MovieToken {
    std::string_view reference;  // as written; a parameter's value is still percent-encoded
    std::string_view parameter;  // the parameter's name when the reference is the value of one
    std::string_view container;  // the address whose query holds that parameter; empty for flash variables
};

// Appends to found every movie reference in text, left to right. A ".swf" in an address's query counts
// only as the value of a parameter (viewer.html?swf=x.swf); one in a fragment never counts. In Words, a
// name=value pair outside a query is taken for flash variables when the name could be one.
void findMovieTokens(std::string_view text, TextKind kind, std::vector<MovieToken>& found);

}  // namespace corvelle
