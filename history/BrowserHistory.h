#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "history/TypedAddress.h"

namespace corvelle {

class BrowserHistory;
class SqliteConnection;
class SqliteStatement;

// Where the user's browsers keep their profiles: the home folder and the configuration folder
// ($XDG_CONFIG_HOME, or ~/.config).
struct UserFolders {
    std::filesystem::path home;
    std::filesystem::path config;

    // The current user's.
    static UserFolders current();
};

// One profile's history database.
struct HistoryDatabase {
    const BrowserHistory* family = nullptr;
    std::string browser;  // "Firefox", "Chromium", "Chrome": for the user's eyes
    std::filesystem::path file;
};

// A family of browsers that keep their history alike: where their profiles lie, and how the addresses the
// user typed are read from a profile's database.
class BrowserHistory {
public:
    virtual ~BrowserHistory() = default;

    // The history databases of the family's profiles, wherever the browsers are installed from (the
    // distribution's package, snap, flatpak), the default profile of each first. A profile without its
    // database is noted.
    virtual void findDatabases(const UserFolders& folders, std::vector<HistoryDatabase>& found,
                               std::vector<std::string>& notes) const = 0;

    // The addresses typed in a copy of one of those databases: newest first, each once, at most limit,
    // http and https only. Throws SqliteError when the database cannot be read, and HistorySchemaError
    // when it is not of a schema this family reads.
    virtual std::vector<TypedAddress> readTypedAddresses(SqliteConnection& database,
                                                         const std::string& source, size_t limit) const = 0;
};

// A database whose tables are not those the family reads: a newer browser's, or not a history at all.
class HistorySchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prepares a statement on a browser's tables; a database that lacks such a table or column is not of a
// schema the family reads: HistorySchemaError, naming the browser and the database's schema version.
std::unique_ptr<SqliteStatement> prepareOnSchema(SqliteConnection& database, std::string_view sql,
                                                 std::string_view browser, int64_t schemaVersion);

// Every family: Firefox, and the Chromium-like browsers.
const std::vector<const BrowserHistory*>& browserHistories();

}  // namespace corvelle
