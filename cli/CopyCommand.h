#pragma once

#include <string>
#include <vector>

namespace corvelle::cli {

// corvelle-cli copy SOURCE DEST: copies one movie as the Local flash page's Save does.
int runCopy(const std::vector<std::string>& arguments);

}  // namespace corvelle::cli
