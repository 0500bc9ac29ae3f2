#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QString>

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

}  // namespace corvelle
