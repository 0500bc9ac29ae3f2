#pragma once

#include <string>
#include <vector>

#include "cache/CachedMovie.h"

namespace corvelle {

// What checking one entry file of a folder gave.
struct EntryOutcome {
    int openError = 0;  // the errno of a file that could not be opened; then check is empty
    EntryCheck check;
};

// Opens and checks the entry files names of the folder open at folderFd, as entries of kind, and returns
// their outcomes in the order of names. A link is not followed, and a pipe does not block. A folder with
// many entries has them checked on several threads: the time goes to the file system and to decoding, and
// the cores share it.
std::vector<EntryOutcome> checkEntries(int folderFd, const std::vector<std::string>& names,
                                       CacheEntryKind kind);

}  // namespace corvelle
