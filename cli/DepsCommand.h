#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

inline constexpr Option BASE_OPTION{
    0, "base", "resolve the movie's names against ADDRESS, as the player does for a movie on that page",
    "ADDRESS"};

// corvelle-cli deps [-z] [--base ADDRESS] MOVIE: lists every file that MOVIE (an http or https address, or
// a .swf file on disk) and the movies it loads name, each once, in the order found: one record each with
// the file's URL (a path for a movie on disk), found, missing or skipped, the movie that names it and how.
int runDeps(const Arguments& arguments);

}  // namespace corvelle::cli
