#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

inline constexpr Option URLS_OPTION{0, "urls", "add the URL a movie came from (empty for .swf files)"};
inline constexpr Option VERBOSE_OPTION{
    0, "verbose", "say on standard error why a cache entry that may hold a movie was skipped"};

// corvelle-cli cache [-z] [--urls] [--verbose] [FOLDER]: lists the movies in the cache folder's subfolders,
// one record (name, size, path, and with --urls the URL) each; movies in browsers' cache entries too.
int runCache(const Arguments& arguments);

}  // namespace corvelle::cli
