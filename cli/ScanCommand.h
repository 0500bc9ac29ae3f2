#pragma once

#include <string>
#include <vector>

namespace corvelle::cli {

// corvelle-cli scan ADDRESS: lists the movies the page at ADDRESS refers to, in the found set's order.
int runScan(const std::vector<std::string>& arguments);

// corvelle-cli save ADDRESS FOLDER: scans ADDRESS and downloads every movie found into FOLDER.
int runSave(const std::vector<std::string>& arguments);

}  // namespace corvelle::cli
