/*
 * Writes the list of what a saved set holds and lacks, and reads it back to find the file for an
 * address. Writing sorts the finder's files into three arrays; reading keeps just the url and path
 * of the saved ones in a map. Paths read from a manifest are not taken at their word: fileFor
 * passes them through inside, which holds them to the set's folder and to regular files that
 * exist.
 */
#include "movie/Manifest.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "movie/ArchiveCapture.h"
#include "movie/ContentPath.h"
#include "movie/FileFetchers.h"
#include "platform/AtomicFile.h"

namespace corvelle {
namespace {

using Json = nlohmann::ordered_json;

// A manifest larger than this is no set's of ours.
constexpr std::uintmax_t MAX_MANIFEST_SIZE = 256ull << 20;

// The time is converted to UTC first, which is what lets the format end in a literal "Z". The
// epoch gives 1970-01-01T00:00:00Z, 20 characters, well within the buffer.
std::string utcText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

Json unsavedEntry(const NamedFile& file) {
    return Json{
        {"url", file.address.url}, {"named_by", file.namedBy}, {"how", file.how}, {"reason", file.reason}};
}

}  // namespace

std::string manifestText(std::string_view source, std::chrono::system_clock::time_point saved,
                         const std::vector<NamedFile>& files) {
    Json manifest{{"source", source}, {"saved", utcText(saved)}};
    Json savedFiles = Json::array();
    Json missing = Json::array();
    Json skipped = Json::array();
    for (const NamedFile& file : files) {
        // The saved flag decides, not the status: an entry that was not saved goes to skipped if
        // its status says so, and otherwise to missing.
        if (file.saved) {
            Json entry{{"url", file.address.url}, {"path", file.file.path},
                       {"size", file.file.size},  {"sha256", file.file.sha256},
                       {"type", file.file.type},  {"named_by", file.namedBy},
                       {"how", file.how}};
            // A file from an archive lists its original address as url, so the address it was
            // really fetched from is kept beside it.
            if (!file.address.capture.empty()) {
                entry["capture"] = file.address.capture;
                entry["fetched_from"] = file.address.fetchFrom;
            }
            savedFiles.push_back(std::move(entry));
        } else {
            (file.status == FileStatus::Skipped ? skipped : missing).push_back(unsavedEntry(file));
        }
    }
    manifest["files"] = std::move(savedFiles);
    manifest["missing"] = std::move(missing);
    manifest["skipped"] = std::move(skipped);
    // Names from movies may hold bytes that are not UTF-8; they are replaced rather than refused.
    return manifest.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void writeManifest(const std::filesystem::path& folder, std::string_view source,
                   const std::vector<NamedFile>& files) {
    // The whole text is built before the output is opened, so a failure while building it leaves
    // the folder untouched.
    const std::string text = manifestText(source, std::chrono::system_clock::now(), files);
    AtomicFile out(folder / MANIFEST_NAME);
    out.write(text.data(), text.size());
    out.commit();
}

Result<SavedSet> SavedSet::open(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / MANIFEST_NAME;
    std::error_code error;
    // The size is asked for first, so that an oversized file is refused before any of it is loaded
    // into memory.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return Result<SavedSet>::failed(file.string() + ": " + error.message());
    }
    if (size > MAX_MANIFEST_SIZE) {
        return Result<SavedSet>::failed(file.string() + ": too large for a manifest");
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // With exceptions turned off, bad JSON gives a discarded value, as does an empty text. The
    // tests below run in order, since a key may be looked up in a const object only once it is
    // known to be there.
    const Json manifest = Json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("files") ||
        !manifest["files"].is_array()) {
        return Result<SavedSet>::failed(file.string() + ": not a manifest of a saved set");
    }
    SavedSet set;
    set.m_folder = folder;
    if (manifest.contains("source") && manifest["source"].is_string()) {
        set.m_source = manifest["source"].get<std::string>();
    }
    for (const Json& entry : manifest["files"]) {
        // An entry without a text url and path is passed over and the rest still load. When a url
        // is listed twice, emplace keeps the first path.
        if (entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
            entry.contains("path") && entry["path"].is_string()) {
            set.m_paths.emplace(entry["url"].get<std::string>(), entry["path"].get<std::string>());
        }
    }
    return Result<SavedSet>::done(std::move(set));
}

std::optional<std::filesystem::path> SavedSet::inside(const std::filesystem::path& relative) const {
    // Joining an absolute path would replace the folder altogether, so it is refused even when it
    // points into the set. A ".." or a link that leads out is caught by isInsideFolder below.
    if (relative.is_absolute()) {
        return std::nullopt;
    }
    const std::filesystem::path full = m_folder / relative;
    std::error_code error;
    if (!isInsideFolder(full, m_folder) || !std::filesystem::is_regular_file(full, error)) {
        return std::nullopt;
    }
    return full;
}

// A listed file that is gone from the disk does not end the search; the place worked out from the
// address is tried next.
std::optional<std::filesystem::path> SavedSet::fileFor(std::string_view url) const {
    std::string address(url.substr(0, url.find('#')));
    if (const std::optional<ArchiveCapture> capture = parseArchiveCapture(address)) {
        address = capture->original;
    }
    if (const auto found = m_paths.find(address); found != m_paths.end()) {
        if (std::optional<std::filesystem::path> file = inside(found->second)) {
            return file;
        }
    }
    // contentPath drops the query, so "a.swf?v=2" finds the file saved for "a.swf?v=1" at the same
    // place.
    const std::optional<std::filesystem::path> place = contentPath(address);
    return place ? inside(*place) : std::nullopt;
}

// Searches the map by value, one entry after another. Both paths are tidied as text, so
// "content/./a.swf" matches "content/a.swf" without touching the disk. If several addresses share
// a path, any one of them may be returned, as the map keeps no order.
std::optional<std::string> SavedSet::urlOf(const std::filesystem::path& relative) const {
    const std::filesystem::path wanted = relative.lexically_normal();
    for (const auto& [url, path] : m_paths) {
        if (std::filesystem::path(path).lexically_normal() == wanted) {
            return url;
        }
    }
    return std::nullopt;
}

}  // namespace corvelle
