#pragma once

#include <string>

#include "pages/cachescan/FlashFileList.h"
#include "platform/Result.h"

namespace corvelle {

// Reads the cache folder from the current user's shell folders ("Cache"), expands the environment
// references in it and appends one "/"; the value is that path, as the file system's bytes. Nothing is
// located (the result fails, saying why) when the key or the value is missing, the value holds no text,
// is empty, or is longer than 259 characters before or after expansion.
Result<std::string> LocateCacheFolder();

// Lists into list the non-empty "*.swf" files in every folder below folderPath (which ends with "/"),
// depth first, each folder's movies before its subfolders; files lying in folderPath itself are not listed.
// folderPath itself may be reached through a link; below it no link is followed, to a folder or to a file.
// Each folder's entries are taken in byte order of their names. A folder that cannot be read adds nothing.
void ScanCacheFolder(const std::string& folderPath, FlashFileList& list);

// Inserts one row at the top of list for every non-empty "*.swf" file (any letter case) directly in
// folderPath (which ends with "/"), in byte order of their names: the name, the length in decimal and the
// full path. Folders and links are not listed.
void ListFlashFiles(const std::string& folderPath, FlashFileList& list);

}  // namespace corvelle
