/*
 * Opens the files a movie names, from the web or from a folder on disk, and hands back a status, a
 * reason and, when found, a body to read. DiskFetcher passes web addresses on to the fetcher it
 * was given and holds other addresses to its folder. A transfer that fails becomes a reason, while
 * a cancelled one is thrown so that the caller can stop.
 */
#include "movie/FileFetchers.h"

#include <algorithm>
#include <system_error>

#include "movie/NameResolution.h"
#include "platform/FileError.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

// Owns the remote file, so the transfer can be read after fetch has returned, for as long as the
// body lives.
class RemoteFileSource final : public ByteSource {
public:
    explicit RemoteFileSource(std::unique_ptr<RemoteFile> file) : m_file(std::move(file)) {}
    size_t read(void* buffer, size_t size) override { return m_file->Read(buffer, size); }

private:
    std::unique_ptr<RemoteFile> m_file;
};

// Links are followed as far as the path exists, and the rest is tidied as text. If that fails, the
// absolute path is tidied as text alone.
std::filesystem::path settled(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path).lexically_normal() : real;
}

}  // namespace

const char* statusName(FileStatus status) {
    switch (status) {
        case FileStatus::Found:
            return "found";
        case FileStatus::Missing:
            return "missing";
        case FileStatus::Skipped:
            return "skipped";
    }
    return "missing";
}

// Compares whole path elements, not characters: for the folder /set, /set/a.swf is inside,
// /set2/a.swf is not, because "set2" differs from "set", and /set itself is not, because nothing
// follows the folder.
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path inner = settled(path);
    const std::filesystem::path outer = settled(folder);
    const auto [left, right] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    // A folder path that ends in "/" has an empty last element.
    return (left == outer.end() || (std::next(left) == outer.end() && left->empty())) && right != inner.end();
}

WebFetcher::WebFetcher(InternetLimits limits, const std::atomic<bool>* cancel) : m_session(limits, cancel) {}

Fetched WebFetcher::fetch(const FileAddress& address) {
    Fetched fetched;
    if (!isWebAddress(address.fetchFrom)) {
        fetched.status = FileStatus::Skipped;
        fetched.reason = "not a web address: only http and https addresses are fetched";
        return fetched;
    }
    try {
        std::unique_ptr<RemoteFile> file = m_session.OpenURL(ansiToWide(address.fetchFrom));
        if (!file) {
            fetched.status = FileStatus::Skipped;
            fetched.reason = "not a web address: only http and https addresses are fetched";
        } else if (file->statusCode() >= 400) {
            fetched.reason = "HTTP " + std::to_string(file->statusCode()) +
                             (file->statusText().empty() ? "" : " " + file->statusText());
        } else {
            fetched.status = FileStatus::Found;
            fetched.body = std::make_unique<RemoteFileSource>(std::move(file));
        }
    } catch (const InternetError& error) {
        if (error.kind() == InternetError::Kind::Cancelled) {
            throw;
        }
        fetched.reason = error.what();
    }
    return fetched;
}

// Keeps a reference to web, which must outlive this fetcher.
DiskFetcher::DiskFetcher(const std::filesystem::path& folder, FileFetcher& web)
    : m_folder(folder), m_web(web) {}

Fetched DiskFetcher::fetch(const FileAddress& address) {
    if (isWebAddress(address.fetchFrom)) {
        return m_web.fetch(address);
    }
    Fetched fetched;
    const std::optional<std::filesystem::path> path = pathOfFileUrl(address.fetchFrom);
    // Tested before the file is opened, so a name that leads elsewhere is not read.
    if (!path || !isInsideFolder(*path, m_folder)) {
        fetched.status = FileStatus::Skipped;
        fetched.reason = "outside the movie's folder: files are looked for beside the movie only";
        return fetched;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error)) {
        fetched.reason = std::filesystem::exists(*path, error) ? "not a regular file" : "no such file";
        return fetched;
    }
    try {
        fetched.body = std::make_unique<FileSource>(*path);
        // Set after the source is made, so a file that fails to open is not reported as found.
        fetched.status = FileStatus::Found;
    } catch (const FileError& failure) {
        fetched.reason = failure.reason();
    }
    return fetched;
}

}  // namespace corvelle
