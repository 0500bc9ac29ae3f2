#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "flash/Transfer.h"
#include "movie/ByteSource.h"

namespace corvelle {

enum class FileStatus {
    Found,
    Missing,  // it could not be had (or, when saving, not saved): reason says why
    Skipped,  // not a web address, or outside the movie's folder: never fetched or read
};

// The words a list uses for a status: "found", "missing", "skipped".
const char* statusName(FileStatus status);

// Where a file is had from.
struct FileAddress {
    std::string url;        // its own address: the original one for an archive capture
    std::string fetchFrom;  // the address asked for: url, or the archive's raw capture of it
    std::string capture;    // the capture's timestamp; empty when it does not come from an archive
};

// A file saved into a set.
struct SavedFile {
    std::string path;  // relative to the set's folder, "/"-separated
    uint64_t size = 0;
    std::string sha256;
    std::string type;  // the response's content type
};

// One file that a page or movie names, and what became of it.
struct NamedFile {
    FileAddress address;
    FileStatus status = FileStatus::Missing;
    std::string namedBy;  // the page or movie that names it; empty for a movie given by itself
    std::string how;      // how it is named: "page", "GetURL2 loadMovie", "DoABC", ...
    std::string reason;   // why it is missing or skipped
    bool isMovie = false;
    std::string readProblem;  // for a movie whose names could not all be read: why
    bool saved = false;
    SavedFile file;
};

// How far a finding or a saving has got, for a progress display on another thread.
struct FindProgress {
    std::atomic<uint32_t> filesDone{0};   // files settled (found, missing or skipped)
    std::atomic<uint32_t> filesKnown{0};  // files named so far; grows as movies are read
    std::atomic<uint64_t> bytesDone{0};   // bytes of the files saved so far
    TransferProgress current;             // the download under way
};

// What a fetch gave.
struct Fetched {
    FileStatus status = FileStatus::Missing;
    std::string reason;
    std::unique_ptr<ByteSource> body;  // when found: its bytes, read when it is a movie
    bool saved = false;
    SavedFile file;
};

// Looks for the files a finding names: on the web, on disk beside a movie, or into a set being saved.
class FileFetcher {
public:
    virtual ~FileFetcher() = default;
    // Throws InternetError of kind Cancelled when the cancel flag stopped it.
    virtual Fetched fetch(const FileAddress& address) = 0;
};

}  // namespace corvelle
