#pragma once

#include <filesystem>

#include "movie/MovieFiles.h"
#include "platform/Internet.h"

namespace corvelle {

// Fetches files from the web by the transfer rules (http and https only, redirects and TLS checked); an
// error status (400 and above) or an address that cannot be opened is missing. The body of a found file
// is read as it arrives, only as far as the reader asks.
class WebFetcher final : public FileFetcher {
public:
    explicit WebFetcher(InternetLimits limits = {}, const std::atomic<bool>* cancel = nullptr);
    Fetched fetch(const FileAddress& address) override;

private:
    InternetSession m_session;
};

// Looks for the files of a movie on disk beside it: file: addresses inside folder (and its subfolders)
// only, found when they are regular files; a name that leads out of the folder, by ".." or a link, is
// skipped and never read. Web addresses go to web.
class DiskFetcher final : public FileFetcher {
public:
    DiskFetcher(const std::filesystem::path& folder, FileFetcher& web);
    Fetched fetch(const FileAddress& address) override;

private:
    std::filesystem::path m_folder;
    FileFetcher& m_web;
};

// Whether path lies inside folder once both are made absolute and their links followed.
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace corvelle
