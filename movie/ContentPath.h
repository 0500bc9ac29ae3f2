#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvelle {

// The folder of a saved set that holds its files, laid out by address as preservation collections lay out
// their curations: content/<host>/<path>.
inline constexpr std::string_view CONTENT_FOLDER = "content";
// What a path that ends in "/" is saved as, as a web server answers for a folder.
inline constexpr std::string_view FOLDER_INDEX_NAME = "index.html";

// The place, relative to a saved set's folder, of the file at url: content/<host>/<path>, the scheme, the
// port, any user name, the query and the fragment dropped, the host in small letters and every path
// segment percent-decoded and made safe (safeFileName: no separators, no control characters). Nothing
// when url is not an http or https address or a segment has no safe form ("..", a name too long), so
// no path it gives can leave the set's folder.
std::optional<std::filesystem::path> contentPath(std::string_view url);

}  // namespace corvelle
