#include "cache/CacheScanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cache/CachedMovie.h"
#include "cache/EntryChecks.h"
#include "platform/AsciiText.h"
#include "platform/Environment.h"
#include "platform/FileError.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr std::u16string_view CACHE_VALUE = u"Cache";
// The value is read into 260 UTF-16 units (520 bytes) and expanded into as many, terminator included.
constexpr size_t CACHE_PATH_UNITS = 260;

bool isMovieName(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && asciiLower(tail[1]) == 's' && asciiLower(tail[2]) == 'w' &&
           asciiLower(tail[3]) == 'f';
}

bool isDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Folder {
public:
    // Without followLink, a folder that is a link is not opened. The separators at the path's end are
    // dropped for open(), since a trailing "/" would make it follow a link in the last place.
    Folder(const std::string& path, bool followLink) {
        const size_t end = path.find_last_not_of('/');
        const std::string target = end == std::string::npos ? path.substr(0, 1) : path.substr(0, end + 1);
        const int fd =
            ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
        if (fd >= 0) {
            m_dir = ::fdopendir(fd);
            if (m_dir == nullptr) {
                ::close(fd);
            }
        }
    }
    ~Folder() {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The next entry other than "." and ".."; nullptr at the end or when the folder could not be opened.
    const dirent* next() {
        while (m_dir != nullptr) {
            const dirent* entry = ::readdir(m_dir);
            if (entry == nullptr || !isDots(entry->d_name)) {
                return entry;
            }
        }
        return nullptr;
    }

    // The entry's own status, not its link target's.
    bool status(const dirent* entry, struct stat& out) const {
        return ::fstatat(::dirfd(m_dir), entry->d_name, &out, AT_SYMLINK_NOFOLLOW) == 0;
    }

    int descriptor() const { return m_dir == nullptr ? -1 : ::dirfd(m_dir); }

private:
    DIR* m_dir = nullptr;
};

// The files of a folder that may be browser cache entries, by their names and the folder's place.
struct EntryNames {
    std::vector<std::string> simpleCache;
    std::vector<std::string> cache2;
    bool simpleCacheIndex = false;

    void note(const dirent* entry, bool cache2Folder) {
        const std::string_view name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            simpleCacheIndex = simpleCacheIndex || name == "index-dir";
        } else if (isSimpleCacheEntryName(name)) {
            simpleCache.emplace_back(name);
        } else if (cache2Folder && isCache2EntryName(name)) {
            cache2.emplace_back(name);
        } else if (name == "index" || (name == "index-dir" && entry->d_type == DT_UNKNOWN)) {
            simpleCacheIndex = true;
        }
    }
};

// One folder, read in one pass over its entries: its subfolders, in byte order of their names, and the
// rows of its movies, as one block in the list's order.
struct FolderListing {
    std::vector<std::string> subfolders;
    std::vector<FlashFileRow> rows;
};

// Adds a row for every entry of names that holds a whole movie, in byte order of the entry names.
void addCachedMovies(const Folder& folder, const std::string& folderPath, std::vector<std::string>& names,
                     CacheEntryKind kind, std::vector<FlashFileRow>& rows, const SkippedEntryReport& report) {
    if (names.empty()) {
        return;
    }
    std::sort(names.begin(), names.end());
    const std::vector<EntryOutcome> outcomes = checkEntries(folder.descriptor(), names, kind);
    for (size_t i = 0; i < names.size(); ++i) {
        const EntryCheck& check = outcomes[i].check;
        if (report && outcomes[i].openError != 0) {
            report(folderPath + names[i], "cannot open the entry: " + errnoText(outcomes[i].openError));
        } else if (report && check.verdict == EntryCheck::Verdict::Skipped) {
            report(folderPath + names[i], check.problem);
        }
        if (check.verdict == EntryCheck::Verdict::Movie) {
            rows.push_back({check.name, check.movieSize, folderPath + names[i], check.entry.url});
        }
    }
}

// What of a folder is read: the cache folder itself gives only its subfolders.
enum class FolderRead { Subfolders, SubfoldersAndMovies };

// Reads the folder at folderPath (which ends with "/"). Without followLink a folder that is a link is not
// read. A folder that cannot be read has nothing.
FolderListing readFolder(const std::string& folderPath, bool followLink, FolderRead what,
                         const SkippedEntryReport& report) {
    struct Movie {
        std::string name;
        uint64_t length;
    };
    FolderListing listing;
    std::vector<Movie> movies;
    EntryNames entries;
    const bool cache2Folder = isCache2EntriesFolder(folderPath);
    Folder folder(folderPath, followLink);
    while (const dirent* entry = folder.next()) {
        struct stat status {};
        // The entry's kind, from the listing where the file system gives it; a link is neither.
        const bool known = entry->d_type != DT_UNKNOWN || folder.status(entry, status);
        const bool isFolder =
            entry->d_type == DT_UNKNOWN ? known && S_ISDIR(status.st_mode) : entry->d_type == DT_DIR;
        if (isFolder) {
            listing.subfolders.emplace_back(entry->d_name);
        }
        if (what == FolderRead::Subfolders) {
            continue;
        }
        if (!isMovieName(entry->d_name) || entry->d_type == DT_DIR || entry->d_type == DT_LNK) {
            if (entry->d_type != DT_LNK) {
                entries.note(entry, cache2Folder);
            }
            continue;
        }
        // A movie's length is not in the listing.
        if ((entry->d_type == DT_UNKNOWN ? known : folder.status(entry, status)) && S_ISREG(status.st_mode) &&
            status.st_size > 0) {
            movies.push_back({entry->d_name, static_cast<uint64_t>(status.st_size)});
        }
    }
    std::sort(listing.subfolders.begin(), listing.subfolders.end());
    std::sort(movies.begin(), movies.end(), [](const Movie& a, const Movie& b) { return a.name < b.name; });
    for (Movie& movie : movies) {
        listing.rows.push_back({std::move(movie.name), movie.length, folderPath, {}});
        listing.rows.back().path += listing.rows.back().name;
    }
    if (entries.simpleCacheIndex) {
        addCachedMovies(folder, folderPath, entries.simpleCache, CacheEntryKind::SimpleCache, listing.rows,
                        report);
    }
    addCachedMovies(folder, folderPath, entries.cache2, CacheEntryKind::Cache2, listing.rows, report);
    return listing;
}

// Inserts the rows as one block at the top of the list.
void insertBlock(const std::vector<FlashFileRow>& rows, FlashFileList& list) {
    int index = 0;
    for (const FlashFileRow& row : rows) {
        list.insertRow(index);
        list.setRowText(index, 0, row.name);
        list.setRowText(index, 1, std::to_string(row.size));
        list.setRowText(index, 2, row.path);
        list.setRowText(index, FLASH_FILE_URL_COLUMN, row.url);
        ++index;
    }
}

// Depth first, each folder's movies before its subfolders, each folder's block on top of the list.
void insertSubfolders(const std::string& folderPath, const std::vector<std::string>& subfolders,
                      FlashFileList& list, const SkippedEntryReport& report) {
    for (const std::string& name : subfolders) {
        const std::string subfolder = folderPath + name + '/';
        const FolderListing listing = readFolder(subfolder, false, FolderRead::SubfoldersAndMovies, report);
        insertBlock(listing.rows, list);
        insertSubfolders(subfolder, listing.subfolders, list, report);
    }
}

// The same rows in the list's order: the walk's last folder first. A folder's block therefore comes after
// the blocks of all its subfolders, which come in the reverse of their order.
void visitSubfolders(const std::string& folderPath, const std::vector<std::string>& subfolders,
                     const FlashFileVisitor& visit, const SkippedEntryReport& report) {
    for (auto name = subfolders.rbegin(); name != subfolders.rend(); ++name) {
        const std::string subfolder = folderPath + *name + '/';
        const FolderListing listing = readFolder(subfolder, false, FolderRead::SubfoldersAndMovies, report);
        visitSubfolders(subfolder, listing.subfolders, visit, report);
        for (const FlashFileRow& row : listing.rows) {
            visit(row);
        }
    }
}

Result<std::string> notLocated(std::string problem) {
    return Result<std::string>::failed(std::move(problem));
}

std::string valueName() {
    return "the registry value \"" + wideToUtf8(CACHE_VALUE) + "\" of HKEY_CURRENT_USER\\" +
           wideToUtf8(USER_SHELL_FOLDERS_KEY);
}

}  // namespace

Result<std::string> LocateCacheFolder() {
    RegistryKey key;
    switch (key.open(USER_SHELL_FOLDERS_KEY)) {
        case RegistryStatus::Success:
            break;
        case RegistryStatus::BadFile:
            return notLocated(key.problem());
        default:
            return notLocated("the registry has no key HKEY_CURRENT_USER\\" +
                              wideToUtf8(USER_SHELL_FOLDERS_KEY));
    }
    std::array<char16_t, CACHE_PATH_UNITS> value{};
    uint32_t size = sizeof value;
    RegistryType type = RegistryType::None;
    switch (key.queryValue(CACHE_VALUE, &type, value.data(), &size)) {
        case RegistryStatus::Success:
            break;
        case RegistryStatus::MoreData:
            return notLocated(valueName() + " is longer than " + std::to_string(CACHE_PATH_UNITS - 1) +
                              " characters");
        default:
            return notLocated(valueName() + " is missing");
    }
    if (type != RegistryType::String && type != RegistryType::ExpandString) {
        return notLocated(valueName() + " holds no text");
    }
    std::u16string_view text(value.data(), size / sizeof(char16_t));
    text = text.substr(0, text.find(u'\0'));
    const auto expanded = expandEnvironmentStrings(text, CACHE_PATH_UNITS);
    key.close();
    if (!expanded) {
        return notLocated(valueName() + " is longer than " + std::to_string(CACHE_PATH_UNITS - 1) +
                          " characters once its environment references are expanded");
    }
    if (expanded->empty()) {
        return notLocated(valueName() + " is empty");
    }
    return Result<std::string>::done(wideToUtf8(*expanded) + '/');
}

void ScanCacheFolder(const std::string& folderPath, FlashFileList& list, const SkippedEntryReport& report) {
    insertSubfolders(folderPath, readFolder(folderPath, true, FolderRead::Subfolders, report).subfolders,
                     list, report);
}

void VisitCacheFolder(const std::string& folderPath, const FlashFileVisitor& visit,
                      const SkippedEntryReport& report) {
    visitSubfolders(folderPath, readFolder(folderPath, true, FolderRead::Subfolders, report).subfolders,
                    visit, report);
}

void ListFlashFiles(const std::string& folderPath, FlashFileList& list, const SkippedEntryReport& report) {
    insertBlock(readFolder(folderPath, false, FolderRead::SubfoldersAndMovies, report).rows, list);
}

}  // namespace corvelle
