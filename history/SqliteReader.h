#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace corvelle {

// SQLite could not do what was asked; code is its (extended) result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }
    // The primary result code (SQLITE_CORRUPT, SQLITE_INTERRUPT, ...).
    int primaryCode() const { return m_code & 0xFF; }
    // Whether a statement could not be prepared for what the database is: a table or column it lacks.
    bool isSchemaMismatch() const;
    // Why the database could not be read, for the user: damaged, too slow, or SQLite's own words.
    std::string reason() const;

private:
    int m_code;
};

// A connection to a database file that is ours alone: a private copy of a browser's database. It reads
// only; the one write SQLite may make is rolling back, in the copy, a transaction the browser had not
// finished when the copy was taken. It never waits for a lock, trusts nothing the database holds
// (its schema's functions, views or triggers), and interrupts a statement that runs past the time
// budget or once *cancel becomes true. For one thread at a time; throws SqliteError.
class SqliteConnection {
public:
    SqliteConnection(const std::filesystem::path& file, std::chrono::milliseconds budget,
                     const std::atomic<bool>* cancel);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    // PRAGMA user_version: the schema version the application wrote there.
    int64_t userVersion();
    // Whether a running statement is to stop: the time budget is spent, or *cancel is true.
    bool shouldStop() const;

private:
    void open(const std::filesystem::path& file, int flags);
    void close();

    sqlite3* m_db = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    const std::atomic<bool>* m_cancel;
};

// One prepared statement; values are always bound, never written into the SQL.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, columns from 0.
    SqliteStatement& bind(int parameter, int64_t value);
    SqliteStatement& bind(int parameter, std::string_view value);
    // True when a row is there to be read; false at the end.
    bool step();
    // Back to before the first row, keeping the bound values.
    void reset();

    int64_t integer(int column) const;
    std::string text(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace corvelle
