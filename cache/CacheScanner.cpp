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

std::vector<std::string> subfolderNames(const std::string& folderPath, bool followLink) {
    std::vector<std::string> names;
    Folder folder(folderPath, followLink);
    while (const dirent* entry = folder.next()) {
        bool isFolder = entry->d_type == DT_DIR;
        struct stat status {};
        if (entry->d_type == DT_UNKNOWN && folder.status(entry, status)) {
            isFolder = S_ISDIR(status.st_mode);
        }
        if (isFolder) {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void scanFolder(const std::string& folderPath, FlashFileList& list, bool followLink,
                const SkippedEntryReport& report) {
    for (const std::string& name : subfolderNames(folderPath, followLink)) {
        const std::string subfolder = folderPath + name + '/';
        ListFlashFiles(subfolder, list, report);
        scanFolder(subfolder, list, false, report);
    }
}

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

// Adds a row for every entry of names that holds a whole movie, in byte order of the entry names.
void listCachedMovies(const Folder& folder, const std::string& folderPath, std::vector<std::string>& names,
                      CacheEntryKind kind, FlashFileList& list, int& row, const SkippedEntryReport& report) {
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
        if (check.verdict != EntryCheck::Verdict::Movie) {
            continue;
        }
        list.insertRow(row);
        list.setRowText(row, 0, check.name);
        list.setRowText(row, 1, std::to_string(check.movieSize));
        list.setRowText(row, 2, folderPath + names[i]);
        list.setRowText(row, FLASH_FILE_URL_COLUMN, check.entry.url);
        ++row;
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
    scanFolder(folderPath, list, true, report);
}

void ListFlashFiles(const std::string& folderPath, FlashFileList& list, const SkippedEntryReport& report) {
    struct Movie {
        std::string name;
        uint64_t length;
    };
    std::vector<Movie> movies;
    EntryNames entries;
    const bool cache2Folder = isCache2EntriesFolder(folderPath);
    Folder folder(folderPath, false);
    while (const dirent* entry = folder.next()) {
        if (!isMovieName(entry->d_name) || entry->d_type == DT_DIR || entry->d_type == DT_LNK) {
            if (entry->d_type != DT_LNK) {
                entries.note(entry, cache2Folder);
            }
            continue;
        }
        struct stat status {};
        if (folder.status(entry, status) && S_ISREG(status.st_mode) && status.st_size > 0) {
            movies.push_back({entry->d_name, static_cast<uint64_t>(status.st_size)});
        }
    }
    std::sort(movies.begin(), movies.end(), [](const Movie& a, const Movie& b) { return a.name < b.name; });
    int row = 0;
    for (const Movie& movie : movies) {
        list.insertRow(row);
        list.setRowText(row, 0, movie.name);
        list.setRowText(row, 1, std::to_string(movie.length));
        list.setRowText(row, 2, folderPath + movie.name);
        ++row;
    }
    if (entries.simpleCacheIndex) {
        listCachedMovies(folder, folderPath, entries.simpleCache, CacheEntryKind::SimpleCache, list, row,
                         report);
    }
    listCachedMovies(folder, folderPath, entries.cache2, CacheEntryKind::Cache2, list, row, report);
}

}  // namespace corvelle
