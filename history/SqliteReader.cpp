/*
 * Wraps SQLite's C interface in objects that own their handles and turn error codes into
 * SqliteError. A connection opens the file, limits what the database's own schema may do and
 * installs a progress handler that consults shouldStop. Statements are prepared on that
 * connection, bound, stepped until step returns false, and reset for reuse. A statement uses the
 * connection's handle for its error messages, so it must not outlive the connection.
 */
#include "history/SqliteReader.h"

#include <sqlite3.h>

namespace corvelle {
namespace {

// How many virtual machine steps SQLite takes between two looks at the clock and the cancel flag.
constexpr int STEPS_BETWEEN_CHECKS = 10000;

// A result other than zero makes SQLite abandon the running statement with SQLITE_INTERRUPT.
int stopWhenDue(void* context) {
    const auto& connection = *static_cast<const SqliteConnection*>(context);
    return connection.shouldStop() ? 1 : 0;
}

}  // namespace

// Compares the whole code, so extended variants of SQLITE_ERROR do not count as a mismatch.
bool SqliteError::isSchemaMismatch() const {
    return m_code == SQLITE_ERROR;
}

std::string SqliteError::reason() const {
    // Switching on the primary code covers the extended ones as well: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xFF is 11, SQLITE_CORRUPT.
    switch (primaryCode()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return std::string("the database is damaged (") + what() + ")";
        // A cancel interrupts with this same code, so a caller that needs to tell the two apart
        // has to look at its cancel flag first.
        case SQLITE_INTERRUPT:
            return "reading it took too long";
        default:
            return what();
    }
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, std::chrono::milliseconds budget,
                                   const std::atomic<bool>* cancel)
    : m_deadline(std::chrono::steady_clock::now() + budget), m_cancel(cancel) {
    // The destructor does not run for a constructor that throws.
    try {
        open(file, SQLITE_OPEN_READONLY);
        try {
            // Opening does not read the file yet; this first query does, and so brings out a
            // damaged file or an unfinished transaction here.
            userVersion();
        } catch (const SqliteError& error) {
            // The browser was in the middle of a transaction when the copy was taken; SQLite puts the copy
            // back as the last finished transaction left it, which takes writing to the copy.
            if (error.code() != SQLITE_READONLY_ROLLBACK) {
                throw;
            }
            close();
            open(file, SQLITE_OPEN_READWRITE);
            userVersion();
        }
    } catch (...) {
        close();
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::open(const std::filesystem::path& file, int flags) {
    const int opened =
        sqlite3_open_v2(file.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (opened != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message is copied before
        // close, because it belongs to that handle.
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(opened);
        close();
        throw SqliteError(opened, message);
    }
    // The constructor depends on extended codes: SQLITE_READONLY_ROLLBACK would otherwise arrive
    // as plain SQLITE_READONLY.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // SQLite keeps this pointer for as long as the connection is open, so the object must stay at
    // its address.
    sqlite3_progress_handler(m_db, STEPS_BETWEEN_CHECKS, stopWhenDue, this);
}

void SqliteConnection::close() {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteConnection::shouldStop() const {
    return (m_cancel != nullptr && m_cancel->load()) || std::chrono::steady_clock::now() > m_deadline;
}

int64_t SqliteConnection::userVersion() {
    SqliteStatement version(*this, "PRAGMA user_version");
    return version.step() ? version.integer(0) : 0;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql)
    : m_db(connection.handle()) {
    const int prepared =
        sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    // A failed prepare leaves m_statement null, so nothing leaks although the destructor will not
    // run.
    if (prepared != SQLITE_OK) {
        fail(prepared);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::bind(int parameter, int64_t value) {
    const int bound = sqlite3_bind_int64(m_statement, parameter, value);
    if (bound != SQLITE_OK) {
        fail(bound);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int parameter, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so value may go away after the call.
    const int bound = sqlite3_bind_text64(m_statement, parameter, value.data(), value.size(),
                                          SQLITE_TRANSIENT, SQLITE_UTF8);
    if (bound != SQLITE_OK) {
        fail(bound);
    }
    return *this;
}

bool SqliteStatement::step() {
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW) {
        return true;
    }
    if (stepped == SQLITE_DONE) {
        return false;
    }
    fail(stepped);
}

void SqliteStatement::reset() {
    // The result is ignored because it only repeats the error of the last step, which step has
    // already thrown.
    sqlite3_reset(m_statement);
}

int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::text(int column) const {
    // The text is fetched before its size, since fetching may convert the value and change its
    // length. NULL gives an empty string, and NUL bytes inside the text are kept.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes != nullptr ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

void SqliteStatement::fail(int code) const {
    throw SqliteError(code, sqlite3_errmsg(m_db));
}

}  // namespace corvelle
