#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "movie/CompleteSet.h"
#include "platform/Result.h"

class QWidget;

namespace corvelle {

// One movie to download: its name as the list shows it, its address and the file to write.
struct MovieDownload {
    QString name;
    std::u16string url;
    std::filesystem::path target;
};

// A movie that was not saved, and why, in words a user can read.
struct MovieFailure {
    QString name;
    std::u16string url;
    QString reason;
};

// What became of a run of downloads.
struct DownloadRun {
    size_t saved = 0;
    // Downloads that returned false (address not opened, error status, file not created), in order.
    std::vector<MovieFailure> notSaved;
    // An error during a transfer (the network failed mid-body, the disk filled up) ended the run here.
    std::optional<MovieFailure> stoppedBy;
    // The user cancelled; the movie that was arriving was not saved, and nothing after it was tried.
    bool cancelled = false;
};

// Title of the progress window.
inline constexpr char SAVE_PROGRESS_TITLE[] = "Saving movies";

// Downloads the movies in turn, each with DownloadFile, on a worker thread. Meanwhile a modal progress
// window owned by parent (shown once the work lasts long enough to notice) tells which movie arrives and
// how many bytes of it have. Its Cancel button sets cancel, as the caller may from outside (the window
// closes): the transfer under way ends within a fraction of a second, the movie's file is not created or
// keeps what it held, no further movie is tried, and the call returns. Events keep being handled while it
// runs. A failed download goes on with the next movie; an error during a transfer ends the run.
DownloadRun downloadMovies(QWidget* parent, const std::vector<MovieDownload>& movies,
                           std::atomic<bool>& cancel);

// A complete set to save: the movies, what the set is saved from (the page, or the one movie), and the
// folder.
struct CompleteSave {
    QString what;  // as the progress window names it
    std::string source;
    std::vector<StartMovie> movies;
    std::filesystem::path folder;
};

// Saves a complete set (saveCompleteSet: the movies and every file they load, content/<host>/<path> and
// manifest.json) on a worker thread, with the progress window of downloadMovies telling how many files are
// settled and how many bytes arrived. Cancel, or cancel set from outside, ends it within a fraction of a
// second, with the manifest of what was saved so far.
Result<CompleteSetReport> saveCompleteSetShowingProgress(QWidget* parent, const CompleteSave& save,
                                                         std::atomic<bool>& cancel);

}  // namespace corvelle
