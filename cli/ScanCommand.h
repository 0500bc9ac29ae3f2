#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

inline constexpr Option DEEP_OPTION{
    0, "deep",
    "also read the page's scripts and attributes for the movies they start, listed after the rest"};

// corvelle-cli scan [-z] [--deep] ADDRESS: lists the movies the page at ADDRESS refers to, in the found
// set's order, one record (the URL) each; with --deep, the deep reading's extra finds after them, in the
// order the page names them.
int runScan(const Arguments& arguments);

// corvelle-cli save [--deep] ADDRESS FOLDER: scans ADDRESS and downloads every movie found into FOLDER, the
// extra finds last.
int runSave(const Arguments& arguments);

}  // namespace corvelle::cli
