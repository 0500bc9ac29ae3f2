/*
 * Lets findMovieFiles decide which files are wanted while SavingFetcher downloads each one, then
 * writes the manifest from the report that comes back. The fetcher saves a file first and hands
 * back a reader on the saved copy. It remembers what it saved by relative path for the length of
 * one run. A failed download becomes a reason in that file's result, while a cancelled one is
 * thrown on to end the search.
 */
#include "movie/CompleteSet.h"

#include <map>
#include <system_error>

#include "flash/Transfer.h"
#include "movie/ContentPath.h"
#include "movie/Manifest.h"
#include "movie/NameResolution.h"
#include "movie/Sha256.h"
#include "platform/FileError.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

// The first folder of path's parents that does not exist yet; empty when they all do.
std::filesystem::path firstMissingFolder(const std::filesystem::path& path) {
    std::filesystem::path missing;
    std::error_code error;
    // Climbs from the file's own folder towards the root: for /a/b/c/x.swf with only /a present it
    // passes /a/b/c and returns /a/b. A relative path ends in an empty parent, which stops the
    // loop.
    for (std::filesystem::path folder = path.parent_path();
         !folder.empty() && !std::filesystem::exists(folder, error); folder = folder.parent_path()) {
        missing = folder;
    }
    return missing;
}

// Fetches each file into the set's folder.
class SavingFetcher final : public FileFetcher {
public:
    SavingFetcher(const std::filesystem::path& folder, const CompleteSetOptions& options)
        : m_folder(folder), m_options(options) {}

    Fetched fetch(const FileAddress& address) override {
        Fetched fetched;
        if (!isWebAddress(address.fetchFrom)) {
            fetched.status = FileStatus::Skipped;
            fetched.reason = "not a web address: only http and https addresses are fetched";
            return fetched;
        }
        // The place comes from url and the bytes from fetchFrom, so a file fetched from elsewhere
        // is still laid out under its own address.
        const std::optional<std::filesystem::path> place = contentPath(address.url);
        if (!place) {
            fetched.reason = "not saved: its address gives no safe file name";
            return fetched;
        }
        const std::string relative = place->generic_string();
        const std::filesystem::path target = m_folder / *place;
        // Looked up before anything is downloaded: a second address with the same place gets a new
        // reader on the saved copy, with the size, type and hash recorded the first time.
        if (const auto earlier = m_saved.find(relative); earlier != m_saved.end()) {
            return foundAt(target, earlier->second);
        }
        // Must be worked out before download creates the folders; afterwards nothing would be
        // missing and a failure could not be undone.
        const std::filesystem::path created = firstMissingFolder(target);
        try {
            SavedFile file = download(address, target);
            // Set before the entry is stored, so later hits on the map carry the path too.
            file.path = relative;
            m_saved.emplace(relative, file);
            return foundAt(target, file);
        } catch (const InternetError& error) {
            // Cancelling has to stop the whole search, so it is thrown on after the clean-up; any
            // other failure costs only this file.
            if (error.kind() == InternetError::Kind::Cancelled) {
                removeFolders(created);
                throw;
            }
            fetched.reason = error.what();
        } catch (const std::exception& error) {
            fetched.reason = std::string("not saved: ") + error.what();
        }
        removeFolders(created);
        return fetched;
    }

private:
    SavedFile download(const FileAddress& address, const std::filesystem::path& target) {
        // Folders that already exist are no error here.
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            throw FileError(target.parent_path(), "cannot create the folder: " + error.message());
        }
        TransferOptions transfer;
        transfer.cancel = m_options.find.cancel;
        transfer.limits = m_options.limits;
        if (m_options.find.progress != nullptr) {
            transfer.progress = &m_options.find.progress->current;
        }
        const TransferResult result = DownloadFile(ansiToWide(address.fetchFrom), target, transfer);
        // DownloadFile reports through its result; turning that into exceptions lets fetch handle
        // transfer, folder and hashing failures in one place.
        if (result.outcome == Outcome::Cancelled) {
            throw InternetError(InternetError::Kind::Cancelled, "cancelled");
        }
        if (!result.ok()) {
            throw InternetError(InternetError::Kind::Other, result.reason);
        }
        SavedFile file;
        file.size = result.value.bytes;
        file.type = result.value.contentType;
        // Hashes the finished file as read back from disk, so it can run only after the download
        // has succeeded.
        file.sha256 = sha256OfFile(target);
        return file;
    }

    static Fetched foundAt(const std::filesystem::path& target, const SavedFile& file) {
        Fetched fetched;
        fetched.status = FileStatus::Found;
        fetched.saved = true;
        fetched.file = file;
        fetched.body = std::make_unique<FileSource>(target);
        return fetched;
    }

    // Folders made for a file that was not saved go again; none of them existed before.
    static void removeFolders(const std::filesystem::path& created) {
        // Errors are ignored: a folder that cannot be removed must not hide the reason the file
        // was not saved.
        std::error_code error;
        if (!created.empty()) {
            std::filesystem::remove_all(created, error);
        }
    }

    std::filesystem::path m_folder;
    // Held by reference, so the options must outlive the fetcher; saveCompleteSet keeps both for
    // the length of its call.
    const CompleteSetOptions& m_options;
    std::map<std::string, SavedFile> m_saved;  // by path relative to the folder
};

}  // namespace

Result<CompleteSetReport> saveCompleteSet(std::string_view source, const std::vector<StartMovie>& movies,
                                          const std::filesystem::path& folder,
                                          const CompleteSetOptions& options) {
    SavingFetcher fetcher(folder, options);
    // A copy, because the caller's options are const and the start movies have to be listed
    // whatever they say.
    FindOptions find = options.find;
    find.listStarts = true;
    const Result<FindReport> found = findMovieFiles(movies, fetcher, find);
    Result<CompleteSetReport> result;
    // Taken over before the manifest is written, so a search that was cancelled or failed still
    // leaves a manifest of what it found.
    result.outcome = found.outcome;
    result.reason = found.reason;
    result.value.found = found.value;
    try {
        writeManifest(folder, source, found.value.files);
        result.value.manifestWritten = true;
    } catch (const FileError& error) {
        // Overrides even a cancelled outcome; the report of the files found stays in value.
        result.outcome = Outcome::Failed;
        result.reason = error.what();
    }
    return result;
}

}  // namespace corvelle
