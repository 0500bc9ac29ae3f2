/*
 * Maps the addresses a playing movie asks for to a web address, a file beside the movie, or a file
 * of a saved set. One of the two factories fixes the kind and the base once; locate then chooses
 * by that kind. Refusals come back as a ServedFile carrying a reason, not as exceptions. Disk
 * paths are settled, with links resolved where possible, before a file is looked up, so that
 * folders and files are compared in the same form.
 */
#include "movie/ServedFiles.h"

#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "movie/ContentPath.h"
#include "movie/FileFetchers.h"
#include "movie/NameResolution.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

ServedFile nowhere(std::string reason) {
    ServedFile file;
    file.reason = std::move(reason);
    return file;
}

// The file at path when it is a regular file, its links followed; why not, else.
ServedFile regularFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return nowhere("no such file");
    }
    if (!S_ISREG(status.st_mode)) {
        return nowhere("not a regular file");
    }
    ServedFile file;
    file.from = ServedFile::From::Disk;
    file.path = path;
    return file;
}

std::filesystem::path settledPath(const std::filesystem::path& path) {
    // Unlike canonical, this accepts a path whose last parts do not exist. When resolving fails,
    // the path is only tidied as text and its links stay unresolved.
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : real;
}

}  // namespace

std::optional<SavedSet> savedSetOf(const std::filesystem::path& file) {
    const std::filesystem::path real = settledPath(std::filesystem::absolute(file));
    // Climbs from the file's folder towards the root, which itself is not tested. The nearest
    // folder that has a manifest and holds the file under its content folder decides: if that set
    // does not open, the search stops with nothing.
    for (std::filesystem::path folder = real.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / MANIFEST_NAME, error) &&
            isInsideFolder(real, folder / CONTENT_FOLDER)) {
            Result<SavedSet> set = SavedSet::open(folder);
            return set.ok() ? std::optional<SavedSet>(std::move(set.value)) : std::nullopt;
        }
    }
    return std::nullopt;
}

ServedFiles ServedFiles::forWebMovie(std::string base, std::string_view movie) {
    ServedFiles files;
    files.m_kind = Kind::Web;
    files.m_base = std::move(base);
    const std::string_view address = movie.substr(0, movie.find_first_of("?#"));
    // Up to the last slash: "/m/x.swf?v=1" gives "/m/". The query is cut first, as it may hold
    // slashes. Without a slash, npos + 1 is 0 and the folder is empty.
    const std::string folder(address.substr(0, address.rfind('/') + 1));
    // A fallback makes sense only when the movie's folder differs from the base. The base must end
    // in a slash so that what follows it can be joined to the other folder.
    if (isWebAddress(folder) && folder != files.m_base && files.m_base.ends_with('/')) {
        files.m_movieFolder = folder;
    }
    return files;
}

ServedFiles ServedFiles::forDiskMovie(const std::filesystem::path& movie) {
    ServedFiles files;
    const std::filesystem::path real = settledPath(std::filesystem::absolute(movie));
    files.m_folder = real.parent_path();
    if (std::optional<SavedSet> set = savedSetOf(real)) {
        // Both sides are settled; a link in only one of them would give a relative path that does
        // not match the set's entries.
        const std::filesystem::path relative = real.lexically_relative(settledPath(set->folder()));
        if (std::optional<std::string> url = set->urlOf(relative); url && isWebAddress(*url)) {
            files.m_kind = Kind::Set;
            // The player takes its base as a folder: the folder of the movie's original address.
            const std::string address = url->substr(0, url->find_first_of("?#"));
            files.m_base = address.substr(0, address.rfind('/') + 1);
            // The set's files lie under its content folder; nothing else of the set is served.
            files.m_folder = settledPath(set->folder() / CONTENT_FOLDER);
            // Moved last, because the lines above still read from set.
            files.m_set = std::move(set);
            return files;
        }
    }
    // Also reached for a file in a set when the set knows no web address for it; it is then served
    // like any movie on disk.
    files.m_kind = Kind::Folder;
    // The slash marks the last part as a folder; without it, resolving a name would replace that
    // part.
    files.m_base = fileUrlOfPath(files.m_folder) + "/";
    return files;
}

ServedFile ServedFiles::locate(std::string_view url) const {
    switch (m_kind) {
        case Kind::Web:
            if (!isWebAddress(url)) {
                return nowhere("not a web address: only http and https addresses are fetched");
            }
            {
                ServedFile file{ServedFile::From::Web, std::string(url), {}, {}, {}};
                // With base "/p/" and movie folder "/p/m/", a request for "/p/a.xml" gets the
                // fallback "/p/m/a.xml". The base itself names no file, so it gets none.
                if (!m_movieFolder.empty() && url.starts_with(m_base) && url.size() > m_base.size()) {
                    file.fallbackUrl = m_movieFolder + std::string(url.substr(m_base.size()));
                }
                return file;
            }
        case Kind::Folder:
            return locateInFolder(url);
        case Kind::Set:
            return locateInSet(url);
    }
    return nowhere("not served");
}

ServedFile ServedFiles::locateInFolder(std::string_view url) const {
    const std::optional<std::filesystem::path> path = pathOfFileUrl(url);
    if (!path) {
        return nowhere("outside the movie's folder: only the files beside the movie are served");
    }
    // An escaped zero byte (%00) decodes into the path, but stat stops at it and would look at a
    // shorter path than the one checked.
    if (path->native().find('\0') != std::string::npos || !isInsideFolder(*path, m_folder)) {
        return nowhere("outside the movie's folder: only the files beside the movie are served");
    }
    return regularFile(settledPath(*path));
}

ServedFile ServedFiles::locateInSet(std::string_view url) const {
    if (!isWebAddress(url)) {
        return nowhere("not a web address: a saved set serves its files by their addresses");
    }
    const std::optional<std::filesystem::path> path = m_set->fileFor(url);
    if (!path) {
        return nowhere("not in the saved set");
    }
    // Links are resolved before the folder check, so it judges where the file really lies and not
    // where the set's entry seems to put it.
    const std::filesystem::path real = settledPath(*path);
    if (!isInsideFolder(real, m_folder)) {
        return nowhere("not in the saved set");
    }
    return regularFile(real);
}

}  // namespace corvelle
