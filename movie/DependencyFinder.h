#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "movie/MovieFiles.h"
#include "platform/Result.h"

namespace corvelle {

// A movie to start from.
struct StartMovie {
    std::string url;   // http(s), an archive capture, or the file: address of a movie on disk (fileUrlOfPath)
    std::string base;  // what the player resolves its names against: the embedding page's address (or its
                       // base parameter); empty for a movie opened by itself, which uses its own address
    std::string namedBy;  // the page that names it; empty for a movie given by itself
    std::string how;      // how the page names it
};

struct FindOptions {
    // Names followed from one movie, and files in all; what lies beyond is left out and said so.
    size_t maxFilesPerMovie = 1000;
    size_t maxFiles = 10000;
    // Whether the start movies are files of the result (a saved set holds them) or only its beginning (a
    // list of what one movie loads).
    bool listStarts = true;
    const std::atomic<bool>* cancel = nullptr;
    FindProgress* progress = nullptr;
    // Told of each file as it is settled, in the order of the result, on the finding's thread.
    std::function<void(const NamedFile&)> onFile;
};

struct FindReport {
    std::vector<NamedFile> files;      // each address once, in the order found
    std::vector<std::string> leftOut;  // what the limits left out, one sentence each
};

// Finds every file the start movies name, and the files that the movies among them name, to any depth,
// each address once (so movies that load each other end). A movie's names resolve as the player resolves
// them: against its start's base (the page), and when missing there, against the movie's own address. A
// movie fetched from a web archive has its names fetched from the same archive at the same capture time.
// Names that are not http or https addresses are listed as skipped, never fetched or read.
//
// Fails when listStarts is false and a start movie cannot be had or is not a movie (the reason names it;
// for a damaged start the files its readable part names are still found); Cancelled when the cancel flag
// stopped it. value holds what was settled either way.
Result<FindReport> findMovieFiles(const std::vector<StartMovie>& starts, FileFetcher& fetcher,
                                  const FindOptions& options = {});

}  // namespace corvelle
