#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

// corvelle-cli history [-z]: the list the Web flash page's address box shows (the registry file's typed
// addresses, then those typed in the browsers, newest first, each once, at most 25), one record each:
// the address, when it was last typed and where it was read.
int runHistory(const Arguments& arguments);

}  // namespace corvelle::cli
