#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvelle {

// A movie that the deep reading of a page finds.
struct DeepFind {
    std::u16string url;  // absolute: listed, previewed and saved like the scanner's finds
    std::u16string
        where;  // where the page names it, in a few words: swfobject.embedSWF call, flashvars "file"
};

// Reads a page for every movie it can play or link to, beyond the tags the scanner looks at: attribute
// values, flash variables, the parameters of other addresses, and the strings its scripts build and hand to
// the Flash forms (swfobject.embedSWF, new SWFObject, AC_FL_RunContent, player set-ups, document.write).
// The page's code is never run: scripts are only read, and a variable counts only as the string literal
// last given to it. Each reference is resolved by RFC 3986 against the page address or the page's
// <base href>; a find counts when its path ends in ".swf" in any case, or when a Flash form names it
// without the extension.
//
// The page text is handled as the scanner handles it: narrow bytes up to the first zero byte, each
// reference widened on its own, in the page's character set (charset, as pageCharset gives it) where
// one is known, else by ansiToWide. Returns each movie once, in the order the page first names it;
// addresses of other schemes (file:, javascript:, data:) are kept, for the caller to list but not fetch.
// Time and memory grow linearly with the page.
std::vector<DeepFind> findMoviesDeep(std::u16string_view pageAddress, std::string_view pageText,
                                     std::string_view charset = {});

// The finds of findMoviesDeep that are not in specified (the scanner's list, FoundFlashSet: equal UTF-16
// text), in the same order. Made for the scan job, which runs it after ScanPage on the same page buffer.
std::vector<DeepFind> findExtraMovies(std::u16string_view pageAddress, std::string_view pageText,
                                      const std::vector<std::u16string>& specified,
                                      std::string_view charset = {});

}  // namespace corvelle
