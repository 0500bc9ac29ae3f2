#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "movie/Manifest.h"

namespace corvelle {

// Where a file a movie asks for while it plays may be had from.
struct ServedFile {
    enum class From {
        Nowhere,  // reason says why
        Web,      // url, fetched by the transfer rules
        Disk,     // path, a regular file inside the movie's folder or its saved set
    };
    From from = From::Nowhere;
    std::string url;
    // Web: where to look when url cannot be had, as the finder looks: the same name beside the movie, when
    // the movie lies in another folder than the base it was resolved against (the page's). Else empty.
    std::string fallbackUrl;
    std::filesystem::path path;
    std::string reason;
};

// The rules by which a preview serves the files a movie loads, so that it plays whole and nothing else
// is reached:
// - a movie from the web: every name, resolved by the player against the movie's address (or the page's),
//   is fetched from the web, http and https only; nothing from the disk;
// - a movie on disk: regular files in its folder and below, never through ".." or a link out, never a
//   device, a pipe or a folder; nothing from the web;
// - a movie inside a saved complete set (content/<host>/<path> with manifest.json above content/): the
//   set's files by their original addresses, relative names resolving against the movie's original address,
//   so that absolute references to the original host work offline; nothing outside the set.
class ServedFiles {
public:
    // base: the folder the movie's names resolve against (the movie's, or the page's for a movie found on a
    // page), ending in "/"; movie: the movie's address, whose folder is tried second.
    static ServedFiles forWebMovie(std::string base, std::string_view movie = {});
    // movie: the movie's file, an absolute path.
    static ServedFiles forDiskMovie(const std::filesystem::path& movie);

    // The address the player resolves the movie's names against: the one given for a web movie, the folder
    // of its original address for a movie of a saved set, the file: address of the movie's folder for any
    // other movie on disk (both ending in "/").
    const std::string& base() const { return m_base; }
    // The saved set the movie lies in, if it does.
    const std::optional<SavedSet>& savedSet() const { return m_set; }

    // Where the file the player asks for at url (absolute, as it resolved it) is had from.
    ServedFile locate(std::string_view url) const;

private:
    ServedFile locateInFolder(std::string_view url) const;
    ServedFile locateInSet(std::string_view url) const;

    enum class Kind { Web, Folder, Set };
    Kind m_kind = Kind::Web;
    std::string m_base;
    std::string m_movieFolder;  // a web movie's folder when it is not the base; else empty
    std::filesystem::path m_folder;
    std::optional<SavedSet> m_set;
};

// The saved set that holds the file at path, when it lies under a set's content folder: the nearest
// folder above that has a manifest.json and a content folder the file lies in.
std::optional<SavedSet> savedSetOf(const std::filesystem::path& file);

}  // namespace corvelle
