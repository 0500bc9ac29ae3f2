/*
 * Takes a consistent snapshot of a database that another program may be writing to. copyDatabase
 * notes the state of the database and its side files, copies those that exist, then looks at the
 * states again; a difference means the copies may not belong together, so the whole set is taken
 * anew. Failures travel as FileError and a cancel as Cancelled, and copyDatabase turns both into a
 * Result. The target folder must hold nothing else under the copy's names, because each attempt
 * deletes them first.
 */
#include "history/DatabaseCopy.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view COPY_NAME = "history.sqlite";
// The database first: a log or journal that appears after it was copied is caught by the second look.
constexpr std::array<std::string_view, 3> SUFFIXES = {"", "-wal", "-journal"};
constexpr int COPY_ATTEMPTS = 3;
// The copy looks at its cancel flag between chunks, so closing the window waits for one chunk at most.
constexpr size_t COPY_CHUNK = 1 << 20;

// Thrown by copyBytes to unwind through copyFile, whose Descriptor objects close both files on the
// way; copyDatabase catches it.
struct Cancelled {};

// The first variable that names an existing directory by an absolute path wins. With
// XDG_RUNTIME_DIR unset and TMPDIR=tmp, the relative value is refused and the result is /tmp.
fs::path privateFolderBase() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        std::error_code error;
        if (value != nullptr && value[0] == '/' && fs::is_directory(value, error)) {
            return value;
        }
    }
    return "/tmp";
}

// Owns one file descriptor. A negative one is allowed, so copyFile can wrap what open returned
// first and test it afterwards.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What tells whether a file changed: which file it is, its size and its last change.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileState&) const = default;
};

// A missing file is a state like the others, since side files come and go; any other stat error
// throws.
FileState stateOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw FileError(file, errnoText(errno));
    }
    return {true,           status.st_dev,         status.st_ino,
            status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so copyFile gets
// the chance to refuse it. O_NOATIME fails with EPERM on a file of another owner, hence the second
// try without it.
int openForReading(const fs::path& file) {
    // Reading leaves the file's access time as it was where we may ask that (our own files).
    constexpr int FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(file.c_str(), FLAGS | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::open(file.c_str(), FLAGS);
    }
    if (fd < 0) {
        throw FileError(file, "cannot open the file: " + errnoText(errno));
    }
    return fd;
}

// The kernel copies: copy_file_range within a file system (where it may share the blocks), sendfile
// across file systems (the private folder is often a tmpfs).
void copyBytes(int from, int to, const fs::path& source, const std::atomic<bool>* cancel) {
    bool sameFileSystem = true;
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            throw Cancelled{};
        }
        // Null offsets make both calls advance the descriptors' own positions, so sendfile carries
        // on where copy_file_range stopped.
        const ssize_t copied = sameFileSystem ? ::copy_file_range(from, nullptr, to, nullptr, COPY_CHUNK, 0)
                                              : ::sendfile(to, from, nullptr, COPY_CHUNK);
        if (copied == 0) {
            return;
        }
        // These errors mean copy_file_range cannot serve this pair of files, so the loop goes on
        // with sendfile. The same errors from sendfile are final; EINTR just repeats the chunk.
        if (copied < 0 && sameFileSystem &&
            (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) {
            sameFileSystem = false;
        } else if (copied < 0 && errno != EINTR) {
            throw FileError(source, "cannot copy the file: " + errnoText(errno));
        }
    }
}

void copyFile(const fs::path& source, const fs::path& target, const std::atomic<bool>* cancel) {
    const Descriptor from(openForReading(source));
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // is copied.
    struct stat status {};
    if (::fstat(from.get(), &status) != 0) {
        throw FileError(source, "cannot read the file: " + errnoText(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(source, "not a regular file");
    }
    const Descriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (to.get() < 0) {
        throw FileError(target, "cannot make the copy: " + errnoText(errno));
    }
    copyBytes(from.get(), to.get(), source, cancel);
}

// Appends to the name itself, where operator/ would add a path component: "places.sqlite" becomes
// "places.sqlite-wal".
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path named = file;
    named += std::string(suffix);
    return named;
}

}  // namespace

PrivateFolder::PrivateFolder() {
    const fs::path base = privateFolderBase();
    // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable string.
    std::string pattern = (base / "corvelle-history-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileError(base, "cannot make a private folder there: " + errnoText(errno));
    }
    m_path = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void PrivateFolder::empty() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_path, error)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

Result<fs::path> copyDatabase(const fs::path& database, const fs::path& folder,
                              const std::atomic<bool>* cancel) {
    const fs::path copy = folder / COPY_NAME;
    try {
        for (int attempt = 0; attempt < COPY_ATTEMPTS; ++attempt) {
            // All states are taken before the first byte is copied. Old copies go too: copyFile
            // creates its target with O_EXCL, and a "-wal" left from an earlier attempt would be
            // read as part of this one.
            std::array<FileState, SUFFIXES.size()> before;
            for (size_t index = 0; index < SUFFIXES.size(); ++index) {
                before[index] = stateOf(withSuffix(database, SUFFIXES[index]));
                std::error_code ignored;
                fs::remove(withSuffix(copy, SUFFIXES[index]), ignored);
            }
            if (!before[0].exists) {
                return Result<fs::path>::failed("there is no such file");
            }
            for (size_t index = 0; index < SUFFIXES.size(); ++index) {
                if (before[index].exists) {
                    copyFile(withSuffix(database, SUFFIXES[index]), withSuffix(copy, SUFFIXES[index]),
                             cancel);
                }
            }
            // Existence is part of the state, so a "-wal" that appears during the copying also
            // counts as a change and leads to another attempt.
            bool unchanged = true;
            for (size_t index = 0; index < SUFFIXES.size(); ++index) {
                unchanged = unchanged && stateOf(withSuffix(database, SUFFIXES[index])) == before[index];
            }
            if (unchanged) {
                return Result<fs::path>::done(copy);
            }
        }
    } catch (const FileError& error) {
        return Result<fs::path>::failed(error.reason());
    } catch (const Cancelled&) {
        return Result<fs::path>::cancelled("cancelled");
    }
    return Result<fs::path>::failed("the browser kept changing it while it was copied");
}

}  // namespace corvelle
