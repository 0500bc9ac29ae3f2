/*
 * Copies one movie to a destination through MovieBytes and AtomicFile, reporting failures to open
 * or create as results while later read or write errors leave as FileError.
 */
#include "cache/CopyFlashFile.h"

#include <optional>

#include "cache/MovieBytes.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"

namespace corvelle {

Result<> CopyFlashFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::atomic<bool>* cancel) {
    const Result<MovieBytes> movie = MovieBytes::open(source);
    if (!movie.ok()) {
        return Result<>::failed(movie.reason, READ_FILE_FAILURE_MESSAGE);
    }
    std::error_code error;
    if (std::filesystem::is_directory(destination, error)) {
        return Result<>::failed(destination.string() + ": is a folder", WRITE_FILE_FAILURE_MESSAGE);
    }
    // Optional, so that the try block covers the creation alone while the file outlives it.
    std::optional<AtomicFile> output;
    try {
        output.emplace(destination);
    } catch (const FileError& creating) {
        return Result<>::failed(creating.what(), WRITE_FILE_FAILURE_MESSAGE);
    }
    movie.value.copyTo(*output, cancel);
    // Asked before commit, because after it destination has already been replaced.
    if (cancel != nullptr && cancel->load()) {
        return Result<>::cancelled("cancelled");  // output's temporary file goes with it
    }
    output->commit();
    return Result<>::done();
}

}  // namespace corvelle
