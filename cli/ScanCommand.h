#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvelle::cli {

// Makes scan and save read the page deeply too; given anywhere among their arguments.
inline constexpr std::string_view DEEP_OPTION = "--deep";

// corvelle-cli scan [--deep] ADDRESS: lists the movies the page at ADDRESS refers to, in the found set's
// order; with --deep, the deep reading's extra finds after them, in the order the page names them.
int runScan(const std::vector<std::string>& arguments);

// corvelle-cli save [--deep] ADDRESS FOLDER: scans ADDRESS and downloads every movie found into FOLDER, the
// extra finds last.
int runSave(const std::vector<std::string>& arguments);

}  // namespace corvelle::cli
