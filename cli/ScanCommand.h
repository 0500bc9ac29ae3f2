#pragma once

#include "cli/Options.h"

namespace corvelle::cli {

// corvelle-cli scan [-z] ADDRESS: lists the movies the page at ADDRESS refers to, in the found set's order,
// one record (the URL) each.
int runScan(const Arguments& arguments);

// corvelle-cli save ADDRESS FOLDER: scans ADDRESS and downloads every movie found into FOLDER.
int runSave(const Arguments& arguments);

}  // namespace corvelle::cli
