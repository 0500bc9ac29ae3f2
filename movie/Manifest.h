#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "movie/MovieFiles.h"
#include "platform/Result.h"

namespace corvelle {

// The file in a saved set's folder that says what the set holds.
inline constexpr std::string_view MANIFEST_NAME = "manifest.json";

// The manifest's text: "source" (the address the set was saved from), "saved" (UTC, as
// 2026-01-31T12:00:00Z), "files" (one object per saved file: "url", "path" relative to the set's folder,
// "size", "sha256", "type", "named_by", "how", and for a file from a web archive "capture" and
// "fetched_from"), then "missing" and "skipped" (the named files the set lacks: "url", "named_by", "how",
// "reason").
std::string manifestText(std::string_view source, std::chrono::system_clock::time_point saved,
                         const std::vector<NamedFile>& files);

// Writes folder/manifest.json through a temporary file; throws FileError when it cannot.
void writeManifest(const std::filesystem::path& folder, std::string_view source,
                   const std::vector<NamedFile>& files);

// A saved set, opened by its manifest, that tells which of its files holds an address: what a preview
// needs to serve a movie and everything it loads from the set.
class SavedSet {
public:
    // Reads folder/manifest.json; fails, saying why, when it is missing, unreadable or not a manifest.
    static Result<SavedSet> open(const std::filesystem::path& folder);

    // The file that holds url: the one the manifest lists for it (the fragment dropped; an archive
    // capture's address stands for its original), else the file at url's place in the set when there is
    // one (the same file asked for with another query). Nothing when the set holds none. Never a path
    // outside the set's folder, whatever the manifest says.
    std::optional<std::filesystem::path> fileFor(std::string_view url) const;

    // The address the manifest lists for the file at relative (a path relative to the set's folder); nothing
    // when it lists none.
    std::optional<std::string> urlOf(const std::filesystem::path& relative) const;

    const std::filesystem::path& folder() const { return m_folder; }
    const std::string& source() const { return m_source; }

private:
    std::optional<std::filesystem::path> inside(const std::filesystem::path& relative) const;

    std::filesystem::path m_folder;
    std::string m_source;
    std::unordered_map<std::string, std::string> m_paths;  // url -> path relative to the folder
};

}  // namespace corvelle
