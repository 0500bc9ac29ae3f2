/*
 * Keeps what follows the last slash, even inside a query: "a/b.swf?p=c/d" gives "d".
 */
#include "flash/FileNameFromUrl.h"

namespace corvelle {

std::u16string FileNameFromUrl(std::u16string_view url) {
    const size_t slash = url.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace corvelle
