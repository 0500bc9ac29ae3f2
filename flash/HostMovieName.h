#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// True when a movie's name (the last segment of its address) names no file of its own: empty, "." or "..",
// or ".swf" alone in any case, which would make a hidden file without a name.
bool isNamelessMovie(std::u16string_view name);
bool isNamelessMovie(std::string_view name);

// The name of a movie whose address names no file (isNamelessMovie of its last segment): its host and
// ".swf" ("example.com.swf"), without user name, password or port; "movie.swf" when the host cannot name
// a file either. The cache readers list such movies under it, and the saves save them under it.
std::string hostMovieName(std::string_view url);

}  // namespace corvelle
