#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "movie/DependencyFinder.h"
#include "platform/Internet.h"
#include "platform/Result.h"

namespace corvelle {

struct CompleteSetOptions {
    // The limits, cancel flag, progress and per-file report of the finding; the start movies are always
    // files of the set.
    FindOptions find;
    InternetLimits limits;
};

struct CompleteSetReport {
    FindReport found;  // every file named: saved (saved true), missing (not had, or not saved) or skipped
    bool manifestWritten = false;
};

// Saves a complete set into folder: the start movies and every file found for them (findMovieFiles), each
// at FOLDER/<contentPath of its address> through a temporary file and a rename, so a file already there
// is replaced only by a complete one and no name from the web can leave FOLDER; then folder/manifest.json,
// with source as the address the set was saved from. A file of an archive capture is laid out under its
// original host. Two addresses that differ only in their query share their file, fetched once.
//
// Fails when the manifest cannot be written (the reason names it); Cancelled when the cancel flag stopped
// it, after writing the manifest of what was saved so far. Files that could not be had or saved are not a
// failure: they are in value, missing, with the reason.
Result<CompleteSetReport> saveCompleteSet(std::string_view source, const std::vector<StartMovie>& movies,
                                          const std::filesystem::path& folder,
                                          const CompleteSetOptions& options);

}  // namespace corvelle
