/*
 * Locates the folders that browser profiles are searched in, and prepares statements so that a
 * missing table or column is reported with the browser's name.
 */
#include "history/BrowserHistory.h"

#include "history/SqliteReader.h"
#include "platform/UserFolders.h"

namespace corvelle {

UserFolders UserFolders::current() {
    const std::filesystem::path home = homeFolder();
    return {home, xdgFolder("XDG_CONFIG_HOME", ".config").value_or(std::filesystem::path())};
}

std::unique_ptr<SqliteStatement> prepareOnSchema(SqliteConnection& database, std::string_view sql,
                                                 std::string_view browser, int64_t schemaVersion) {
    try {
        return std::make_unique<SqliteStatement>(database, sql);
    } catch (const SqliteError& error) {
        // Only a schema mismatch is translated. Any other SqliteError passes on unchanged, so
        // callers can tell an unreadable database from an unfamiliar one.
        if (!error.isSchemaMismatch()) {
            throw;
        }
        throw HistorySchemaError("its tables are not those of the " + std::string(browser) +
                                 " history this program reads (schema version " +
                                 std::to_string(schemaVersion) + ": " + error.what() + ")");
    }
}

}  // namespace corvelle
