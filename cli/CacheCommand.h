#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

// corvelle-cli cache [-z] [FOLDER]: lists the movies in the cache folder's subfolders, one record (name,
// size, path) each.
int runCache(const Arguments& arguments);

}  // namespace corvelle::cli
