#pragma once

#include <functional>
#include <string>

#include "cache/FlashFileList.h"
#include "platform/Result.h"

namespace corvelle {

// Reads the cache folder from the current user's shell folders ("Cache"), expands the environment
// references in it and appends one "/"; the value is that path, as the file system's bytes. Nothing is
// located (the result fails, saying why) when the key or the value is missing, the value holds no text,
// is empty, or is longer than 259 characters before or after expansion.
Result<std::string> LocateCacheFolder();

// Told of every browser cache entry that the walk leaves out although it may hold a movie: the entry's path
// and why (damaged, only part of a movie, a coding that fails to decode, unreadable).
using SkippedEntryReport = std::function<void(const std::string& path, const std::string& reason)>;

// Lists into list the movies in every folder below folderPath (which ends with "/"), depth first, each
// folder's movies before its subfolders; files lying in folderPath itself are not listed. folderPath itself
// may be reached through a link; below it no link is followed, to a folder or to a file. Each folder's
// entries are taken in byte order of their names, and each folder is read once, for its movies and its
// subfolders together. A folder that cannot be read adds nothing.
void ScanCacheFolder(const std::string& folderPath, FlashFileList& list,
                     const SkippedEntryReport& report = {});

// Receives the rows of a cache walk.
using FlashFileVisitor = std::function<void(const FlashFileRow& row)>;

// The rows ScanCacheFolder puts into an empty list, handed to visit in the list's order, top row first,
// while the walk goes. What it holds at a time grows with the depth of the folders and the movies of the
// folders on the way down, not with the rows: a folder's block comes after those of its subfolders.
void VisitCacheFolder(const std::string& folderPath, const FlashFileVisitor& visit,
                      const SkippedEntryReport& report = {});

// Inserts one block of rows at the top of list for the movies directly in folderPath (which ends with "/"):
// first every non-empty "*.swf" file (any letter case) in byte order of the names, with the name, the
// length in decimal and the full path; folders and links are not listed. Below them, every browser cache
// entry that holds a whole movie, in byte order of the entry files' names, with the name taken from its URL
// (cachedMovieName), the movie's length, the entry file's full path and the URL. Only files that look like
// entries are opened: simple cache files ("<16 hex digits>_0") in a folder with the cache's "index" file or
// "index-dir" folder, and cache2 files ("<40 hex digits>") in a folder ".../cache2/entries".
void ListFlashFiles(const std::string& folderPath, FlashFileList& list,
                    const SkippedEntryReport& report = {});

}  // namespace corvelle
