#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// The name a found movie is listed under: everything after the URL's last "/", or the whole URL when it
// holds none. Query strings, fragments and percent escapes after that "/" stay as they are; a URL ending
// in "/" gives an empty name.
std::u16string FileNameFromUrl(std::u16string_view url);

}  // namespace corvelle
