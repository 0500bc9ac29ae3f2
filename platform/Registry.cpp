/*
 * Answers registry queries from a file in the user's configuration folder. Each open builds a new
 * hive from built-in defaults, imports the file into it and keeps the result only if the wanted
 * key exists. Queries then read that snapshot, so later changes to the file stay unseen until the
 * key is opened again. File problems surface as a status from open with their text in m_problem,
 * not as exceptions.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileError.h"
#include "platform/RegistryFile.h"
#include "platform/Text.h"
#include "platform/UserFolders.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// Far beyond any real registry export; a bigger file is taken for a mistake rather than read whole.
constexpr off_t MAX_REGISTRY_FILE_SIZE = 64 << 20;

// The hive stays empty when no cache folder can be determined.
RegistryHive defaultHive() {
    RegistryHive hive;
    if (const auto cache = xdgFolder("XDG_CACHE_HOME", ".cache")) {
        hive.setValue(USER_SHELL_FOLDERS_KEY, u"Cache",
                      {RegistryType::ExpandString, registryStringData(ansiToWide(cache->native()))});
    }
    return hive;
}

// The file's bytes; nullopt when it does not exist. Throws FileError when it exists but cannot be read.
std::optional<std::string> readRegistryFile(const fs::path& file) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type check below then turns both away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw FileError(file, "cannot open the file: " + errnoText(errno));
    }
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw FileError(file, "cannot read the file: " + errnoText(errno));
    }
    // Checked on the open descriptor, so it is the very file read below even if the path is
    // replaced meanwhile.
    if (!S_ISREG(status.st_mode)) {
        throw FileError(file, "not a regular file");
    }
    if (status.st_size > MAX_REGISTRY_FILE_SIZE) {
        throw FileError(file, "the file is too large to be a registry file");
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            throw FileError(file, "cannot read the file: " + errnoText(errno));
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<size_t>(n));
        // The file may grow after its size was checked, so the limit is enforced again here. At
        // most one chunk beyond it is ever held.
        if (bytes.size() > static_cast<size_t>(MAX_REGISTRY_FILE_SIZE)) {
            throw FileError(file, "the file is too large to be a registry file");
        }
    }
}

// The current user's registry as it stands now; nullptr, and problem says why, when the registry file
// cannot be read or is malformed.
std::shared_ptr<const RegistryHive> loadCurrentUser(std::string& problem) {
    // The defaults go in first, and the file is then imported into the same hive.
    auto hive = std::make_shared<RegistryHive>(defaultHive());
    const fs::path file = registryFilePath();
    // Having no configuration folder is no error: the defaults alone serve, as they do when the
    // file does not exist.
    if (file.empty()) {
        return hive;
    }
    try {
        if (const auto bytes = readRegistryFile(file)) {
            if (const auto error = importRegistryFile(*bytes, *hive)) {
                // A line of 0 means the error belongs to no particular line and is left out;
                // otherwise the text reads like "registry.reg:12: reason" after the folder. The
                // partly filled hive is dropped.
                problem = file.string() + (error->line == 0 ? "" : ":" + std::to_string(error->line)) + ": " +
                          error->reason;
                return nullptr;
            }
        }
    } catch (const FileError& error) {
        problem = error.what();
        return nullptr;
    }
    return hive;
}

// On entry size holds the buffer's capacity, on return the full length of the data, even when it
// did not fit. With 10 bytes of data and a capacity of 4, size becomes 10, the result is MoreData
// and the buffer is untouched. A null buffer just asks for the length; a buffer without size
// counts as capacity 0.
RegistryStatus copyData(const std::vector<unsigned char>& data, void* buffer, uint32_t* size) {
    const uint32_t capacity = size != nullptr ? *size : 0;
    if (size != nullptr) {
        *size = static_cast<uint32_t>(data.size());
    }
    if (buffer == nullptr) {
        return RegistryStatus::Success;
    }
    if (data.size() > capacity) {
        return RegistryStatus::MoreData;
    }
    std::memcpy(buffer, data.data(), data.size());
    return RegistryStatus::Success;
}

bool isText(RegistryType type) {
    return type == RegistryType::String || type == RegistryType::ExpandString ||
           type == RegistryType::MultiString;
}

}  // namespace

fs::path registryFilePath() {
    const fs::path folder = configFolder();
    return folder.empty() ? fs::path() : folder / "registry.reg";
}

RegistryStatus RegistryKey::open(std::u16string_view path) {
    // Closing first means a failed open leaves the key closed, never on its former path, and
    // clears the previous problem text.
    close();
    std::shared_ptr<const RegistryHive> hive = loadCurrentUser(m_problem);
    if (hive == nullptr) {
        return RegistryStatus::BadFile;
    }
    if (!hive->hasKey(path)) {
        return RegistryStatus::NotFound;
    }
    // Set only once the key is known to exist, since a non-null hive is what marks this key as
    // open.
    m_hive = std::move(hive);
    m_path.assign(path);
    return RegistryStatus::Success;
}

RegistryStatus RegistryKey::queryValue(std::u16string_view name, RegistryType* type, void* buffer,
                                       uint32_t* size) const {
    if (m_hive == nullptr) {
        return RegistryStatus::NotOpen;
    }
    const RegistryValue* value = m_hive->findValue(m_path, name);
    if (value == nullptr) {
        return RegistryStatus::NotFound;
    }
    // Set before the copy, so the caller learns the type even when the result is MoreData.
    if (type != nullptr) {
        *type = value->type;
    }
    return copyData(value->data, buffer, size);
}

RegistryStatus RegistryKey::queryValueAnsi(std::string_view name, RegistryType* type, void* buffer,
                                           uint32_t* size) const {
    if (m_hive == nullptr) {
        return RegistryStatus::NotOpen;
    }
    const RegistryValue* value = m_hive->findValue(m_path, ansiToWide(name));
    if (value == nullptr) {
        return RegistryStatus::NotFound;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    // Binary and numeric data must pass through unchanged; only text is converted.
    if (!isText(value->type)) {
        return copyData(value->data, buffer, size);
    }
    // Stored text is UTF-16, low byte first: 0x41 0x00 becomes 'A'. An odd last byte is ignored.
    std::u16string text;
    for (size_t i = 0; i + 1 < value->data.size(); i += 2) {
        text.push_back(static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8)));
    }
    const std::string narrow = wideToUtf8(text);
    // Sizes here count UTF-8 bytes, not stored ones: a euro sign takes 2 bytes in the hive and 3
    // in the buffer.
    return copyData(std::vector<unsigned char>(narrow.begin(), narrow.end()), buffer, size);
}

// Releases this key's share of the hive; queries give NotOpen until the next successful open.
void RegistryKey::close() {
    m_hive.reset();
    m_path.clear();
    m_problem.clear();
}

}  // namespace corvelle
