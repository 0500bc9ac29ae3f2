#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "movie/DependencyFinder.h"

namespace corvelle::cli {

inline constexpr Option COMPLETE_OPTION{
    0, "complete",
    "also save every file the movies load, to any depth, under FOLDER/content/<host>/<path>, and write "
    "FOLDER/manifest.json"};

// Saves the movies and everything they load into folder as a complete set, saying on standard error what
// became of each file; the exit status as save gives it (1 when a file named could not be had or saved).
int saveCompleteSet(const std::string& address, const std::vector<StartMovie>& movies,
                    const std::filesystem::path& folder);

}  // namespace corvelle::cli
