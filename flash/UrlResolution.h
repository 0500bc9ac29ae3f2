#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelle {

// Turning a movie reference found in a page into the absolute URL that is listed, previewed and saved.
//
// These rules work on text alone and are deliberately simple: "/" is the only separator, a reference
// that begins with a scheme ("http:", "javascript:") is taken as absolute, query strings and fragments
// get no special treatment, and dot steps are normalised once. A parent step is ".." as a whole path
// segment. Indexes count UTF-16 code units.

// Parent steps ("../") are counted at offsets 0, 3, 6, ... of a remainder only below this offset, so
// at most 14 steps are climbed at once; further steps stay in the result.
inline constexpr size_t PARENT_SCAN_LIMIT = 40;

// NormalizeDots(CombineWithPage(pageAddress, reference)).
std::u16string ResolveFlashUrl(std::u16string_view pageAddress, std::u16string_view reference);

// reference itself when it begins with a scheme: a letter, then letters, digits, "+", "-" or "." up to
// the first ":" (so /web/2009/http://example.com/a.swf is relative). A reference that begins with "//"
// names a host of its own and takes the page's scheme. Otherwise SiteRoot(pageAddress) + reference when
// it starts with "/" (also a "//" reference against a page without a scheme), and
// PageDirectory(pageAddress) + reference otherwise.
std::u16string CombineWithPage(std::u16string_view pageAddress, std::u16string_view reference);

// The address up to, not including, the first "/" that is not one of a pair of slashes: the scheme and
// host of http://example.com/games/index.html. An address without such a "/" is returned whole.
std::u16string SiteRoot(std::u16string_view address);

// The address up to and including its last "/" (a "/" in a query string counts too); empty when it has
// none. When that "/" ends the seventh character, as in http://example.com, the address has no path and
// is its own directory: the whole address followed by "/".
std::u16string PageDirectory(std::u16string_view address);

// Removes one dot step when HasLoneDotSlash, else climbs over the parent steps at the first ".." segment,
// else returns url unchanged. Only one of these, once; the result is not examined again.
std::u16string NormalizeDots(std::u16string url);

// True when some "./" in url, not at its very start, follows a character other than ".".
bool HasLoneDotSlash(std::u16string_view url);

// Removes the first "./" in url (which may be the end of a "../"); when a ".." segment follows it, climbs
// from there with ClimbDirectories. url unchanged when it holds no "./".
std::u16string RemoveDotSlash(std::u16string_view url);

// ClimbDirectories of url split at its first ".." segment (after a "/" or at the start, before a "/" or at
// the end); url unchanged when it holds none.
std::u16string ResolveDotDot(std::u16string_view url);

// Removes the n leading parent steps of remainder (each ".." followed by "/" or the end; n counted as
// PARENT_SCAN_LIMIT says) together with the last n directories of prefix. prefix's last character, normally
// the "/" before the first "..", is not counted as a directory.
//
// A climb never goes above the site root. When prefix's first "/" starts a "//" (scheme and host, as in
// x://host/...), the climb counts only the "/" that ends the host and those after it, so it can not cut
// into the host or the scheme. With more steps than it can climb, it stops after the leftmost "/" it
// counted (the site root, when there is a host; no move when it counted none), and the n steps are
// removed all the same: ../../x.swf against http://example.com/ gives http://example.com/x.swf. With no
// leading step (n is 0) the result is prefix followed by remainder.
std::u16string ClimbDirectories(std::u16string_view prefix, std::u16string_view remainder);

}  // namespace corvelle
