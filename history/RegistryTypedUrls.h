#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvelle {

// Registry key of the addresses the user typed into the browser, and how many of them are read.
inline constexpr std::u16string_view TYPED_URLS_KEY = u"Software\\Microsoft\\Internet Explorer\\TypedURLs";
inline constexpr int TYPED_URL_LIMIT = 24;

// The typed addresses the registry file holds, as narrow text: the values "url1", "url2", ... in the order
// of their numbers, up to the first that is missing or does not fit the 1024-byte buffer they are read
// into, and at most TYPED_URL_LIMIT of them. problem, when given, says why the registry file could not be
// read, if it could not.
std::vector<std::string> registryTypedUrls(std::string* problem = nullptr);

}  // namespace corvelle
