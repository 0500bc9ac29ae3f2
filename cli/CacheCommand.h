#pragma once

#include <string>
#include <vector>

namespace corvelle::cli {

// corvelle-cli cache [FOLDER]: lists the movies in the cache folder's subfolders.
int runCache(const std::vector<std::string>& arguments);

}  // namespace corvelle::cli
