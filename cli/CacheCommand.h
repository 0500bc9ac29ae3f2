#pragma once

#include <string>
#include <vector>

namespace corvelle::cli {

// corvelle-cli cache [--urls] [--verbose] [FOLDER]: lists the movies in the cache folder's subfolders, with
// their URLs as a fourth column, and the cache entries skipped on standard error.
int runCache(const std::vector<std::string>& arguments);

}  // namespace corvelle::cli
