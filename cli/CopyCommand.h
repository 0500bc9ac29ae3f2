#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

// corvelle-cli copy SOURCE DEST: copies one movie as the Local flash page's Save does; into DEST under the
// source's name when DEST is a folder or ends with "/".
int runCopy(const Arguments& arguments);

}  // namespace corvelle::cli
