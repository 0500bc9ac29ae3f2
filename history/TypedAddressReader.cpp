/*
 * Gathers typed addresses from every browser database into one list. findHistoryDatabases asks
 * each browser family for its databases and drops duplicates; readTypedAddresses then takes them
 * one at a time through a single private folder: copy, open the copy, let the family query it,
 * empty the folder. A database that fails costs only a note, and the others are still read. A
 * cancel ends the loop, and what was gathered so far is still returned.
 */
#include "history/TypedAddressReader.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "history/AddressList.h"
#include "history/ChromiumHistory.h"
#include "history/DatabaseCopy.h"
#include "history/FirefoxHistory.h"
#include "history/SqliteReader.h"
#include "platform/FileError.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

bool cancelled(const HistoryReadOptions& options) {
    return options.cancel != nullptr && options.cancel->load();
}

// Empties the private folder when the database's reading ends, however it ends.
struct FolderEmptier {
    const PrivateFolder& folder;
    ~FolderEmptier() { folder.empty(); }
};

Result<std::vector<TypedAddress>> readDatabase(const HistoryDatabase& database, const PrivateFolder& folder,
                                               const HistoryReadOptions& options) {
    using Read = Result<std::vector<TypedAddress>>;
    // Declared first so that it is destroyed last: the connection is closed by the time the files
    // under it are removed, and a failed or cancelled copy is cleared away as well.
    const FolderEmptier emptier{folder};
    const Result<fs::path> copy = copyDatabase(database.file, folder.path(), options.cancel);
    if (!copy.ok()) {
        return copy.outcome == Outcome::Cancelled ? Read::cancelled(copy.reason) : Read::failed(copy.reason);
    }
    try {
        SqliteConnection connection(copy.value, options.budget, options.cancel);
        // The addresses name the browser's own file as their source, not the temporary copy they
        // were read from.
        return Read::done(
            database.family->readTypedAddresses(connection, database.file.string(), options.limit));
    } catch (const HistorySchemaError& error) {
        return Read::failed(error.what());
    } catch (const SqliteError& error) {
        // An interrupted statement looks the same whether time ran out or the user cancelled, so
        // the flag decides which it was.
        return cancelled(options) ? Read::cancelled("cancelled") : Read::failed(error.reason());
    }
}

}  // namespace

// The families are static because each HistoryDatabase points back to its family. Their order also
// sets the order in which databases are found and read.
const std::vector<const BrowserHistory*>& browserHistories() {
    static const FirefoxHistory firefox;
    static const ChromiumHistory chromium;
    static const std::vector<const BrowserHistory*> families = {&firefox, &chromium};
    return families;
}

std::vector<HistoryDatabase> findHistoryDatabases(const UserFolders& folders,
                                                  std::vector<std::string>& notes) {
    std::vector<HistoryDatabase> found;
    for (const BrowserHistory* family : browserHistories()) {
        family->findDatabases(folders, found, notes);
    }
    // A profile reached through two folders (a link from the old place to the new) is read once.
    std::vector<HistoryDatabase> distinct;
    std::vector<fs::path> files;
    for (HistoryDatabase& database : found) {
        std::error_code error;
        // Resolves symbolic links, so two paths to one file compare equal; the first one found is
        // kept.
        const fs::path file = fs::weakly_canonical(database.file, error);
        if (std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
            distinct.push_back(std::move(database));
        }
    }
    return distinct;
}

HistoryReading readTypedAddresses(const std::vector<HistoryDatabase>& databases,
                                  const HistoryReadOptions& options) {
    HistoryReading reading;
    if (databases.empty()) {
        return reading;
    }
    // Held by pointer so that a failure to make the folder can be caught here while the folder
    // itself lives on through the loop below.
    std::unique_ptr<PrivateFolder> folder;
    try {
        folder = std::make_unique<PrivateFolder>();
    } catch (const FileError& error) {
        reading.notes.push_back("the browsers' history is not read: " + std::string(error.what()));
        return reading;
    }
    std::vector<TypedAddress> all;
    for (const HistoryDatabase& database : databases) {
        if (cancelled(options)) {
            break;
        }
        Result<std::vector<TypedAddress>> read = readDatabase(database, *folder, options);
        if (read.ok()) {
            all.insert(all.end(), read.value.begin(), read.value.end());
        } else if (read.outcome == Outcome::Failed) {
            // Only failures are noted; a cancelled read adds nothing.
            reading.notes.push_back("passed over " + database.browser + " history " + database.file.string() +
                                    ": " + read.reason);
        }
    }
    // Each database was read with the full limit, because the newest addresses may all come from
    // one of them. With a limit of 25, two databases can bring 50 addresses, and the cut is made
    // on the merged list.
    reading.addresses = newestFirst(std::move(all), options.limit);
    return reading;
}

}  // namespace corvelle
