#pragma once

#include <atomic>
#include <filesystem>

#include "platform/Result.h"

namespace corvelle {

// A folder of our own for copies of the browsers' databases: made with mode 0700 in the user's runtime
// folder ($XDG_RUNTIME_DIR, else $TMPDIR or /tmp), and removed with everything in it when the object
// goes, so that no copy of anyone's history is left behind. Throws FileError when it cannot be made.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Removes what the folder holds, keeping the folder.
    void empty() const;

private:
    std::filesystem::path m_path;
};

// Copies a database as the browser left it, with the files SQLite keeps beside it (its write-ahead log
// "-wal" and its rollback journal "-journal", where they exist), into folder; returns the copy's path.
// The browser's files are only read: never opened for writing, never locked, their access times kept
// where the system allows. A file that changed while it was copied is copied again, a few times at most.
// Fails, saying why, when the database cannot be read or copied, and stops when *cancel becomes true.
Result<std::filesystem::path> copyDatabase(const std::filesystem::path& database,
                                           const std::filesystem::path& folder,
                                           const std::atomic<bool>* cancel);

}  // namespace corvelle
