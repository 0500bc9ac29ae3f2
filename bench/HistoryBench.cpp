// history_bench: how long reading the typed addresses of a browser's history takes on a million rows.
//
// Makes, in a temporary folder, a Firefox places.sqlite and a Chromium History of a million pages and a
// million visits each, with the schema the real browsers wrote (taken from the fixtures in
// tests/data/browser-history) and the browsers' page sizes, once for a user who types an address in
// about one visit of a hundred and once for one who never does (every visit has to be looked at). For
// each it measures, in turns and over several runs:
//   read   the whole reading as the address box does it: the private copy, the query, the removal
//   query  the query alone, on a copy made beforehand
//   copy   the private copy alone (database and log)
//   cp     the peer: copying the same files with std::filesystem::copy_file
// and prints the median and the best of each.
//
// The private copies go where the program puts them: $XDG_RUNTIME_DIR (a tmpfs in a desktop session),
// else $TMPDIR or /tmp.
//
//   history_bench [runs] [FOLDER]   5 runs by default; the databases are made in FOLDER (kept, and
//                                   used again by the next run given the same FOLDER) or in a temporary
//                                   folder that is removed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "history/ChromiumHistory.h"
#include "history/DatabaseCopy.h"
#include "history/FirefoxHistory.h"
#include "history/SqliteReader.h"
#include "history/TypedAddressReader.h"

namespace corvelle::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ROWS = 1000000;
constexpr int64_t NEWEST = 1704110400LL * 1000000;
constexpr int64_t CHROMIUM_EPOCH_OFFSET = 11644473600LL * 1000000;

void check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "history_bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

struct Generated {
    std::string label;
    const BrowserHistory* family;
    fs::path file;
};

// A million pages, each visited once in the order of time; typedEvery > 0 makes every typedEvery-th visit
// a typed one.
void fill(const fs::path& file, bool firefox, int typedEvery) {
    const fs::path fixture = fs::path(CORVELLE_SOURCE_DIR) / "tests/data/browser-history" /
                             (firefox ? "firefox/fresh/places.sqlite" : "chromium/fresh/History");
    // The browser's own database, emptied, in the browser's own page size.
    fs::copy_file(fixture, file);
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "create");
    exec(db, "PRAGMA journal_mode = DELETE");
    exec(db, firefox ? "PRAGMA page_size = 32768" : "PRAGMA page_size = 4096");
    exec(db, firefox ? "DELETE FROM moz_historyvisits; DELETE FROM moz_places; DELETE FROM moz_origins"
                     : "DELETE FROM visits; DELETE FROM urls");
    exec(db, "VACUUM");
    exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    exec(db, "BEGIN");
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* visit = nullptr;
    if (firefox) {
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO moz_places (id, url, title, rev_host, visit_count, typed, frecency, "
                  "last_visit_date, guid, url_hash) VALUES (?1, ?2, ?3, ?4, 1, ?5, 100, ?6, ?7, ?1)",
                  -1, &page, nullptr),
              db, "insert");
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type, "
                  "session) VALUES (?1, 0, ?1, ?2, ?3, 0)",
                  -1, &visit, nullptr),
              db, "insert");
    } else {
        check(
            sqlite3_prepare_v2(db,
                               "INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time, "
                               "hidden) VALUES (?1, ?2, ?3, 1, ?5, ?6, 0)",
                               -1, &page, nullptr),
            db, "insert");
        check(
            sqlite3_prepare_v2(db,
                               "INSERT INTO visits (id, url, visit_time, from_visit, transition, segment_id, "
                               "visit_duration) VALUES (?1, ?1, ?2, 0, ?3, 0, 0)",
                               -1, &visit, nullptr),
            db, "insert");
    }
    for (int row = 1; row <= ROWS; ++row) {
        const bool typed = typedEvery > 0 && row % typedEvery == 0;
        const int64_t when =
            NEWEST - static_cast<int64_t>(ROWS - row) * 30000000 + (firefox ? 0 : CHROMIUM_EPOCH_OFFSET);
        const std::string url = "https://site" + std::to_string(row % 5000) + ".example.com/path/" +
                                std::to_string(row) + "/page.html?q=" + std::to_string(row);
        const std::string title =
            "A page of site " + std::to_string(row % 5000) + ", number " + std::to_string(row);
        const std::string host = "moc.elpmaxe." + std::to_string(row % 5000) + "etis.";
        char guid[16];
        std::snprintf(guid, sizeof guid, "g%011d", row);
        sqlite3_bind_int64(page, 1, row);
        sqlite3_bind_text(page, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(page, 3, title.c_str(), -1, SQLITE_TRANSIENT);
        if (firefox) {
            sqlite3_bind_text(page, 4, host.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(page, 7, guid, -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(page, 5, typed ? 1 : 0);
        sqlite3_bind_int64(page, 6, when);
        check(sqlite3_step(page), db, "page");
        sqlite3_reset(page);
        sqlite3_bind_int64(visit, 1, row);
        sqlite3_bind_int64(visit, 2, when);
        sqlite3_bind_int64(visit, 3, firefox ? (typed ? 2 : 1) : (typed ? 0x30000001 : 0x30000000));
        check(sqlite3_step(visit), db, "visit");
        sqlite3_reset(visit);
    }
    sqlite3_finalize(page);
    sqlite3_finalize(visit);
    exec(db, "COMMIT");
    if (firefox) {
        exec(db, "PRAGMA journal_mode = WAL");
    }
    sqlite3_close(db);
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double timed(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return milliseconds(Clock::now() - start);
}

struct Figures {
    std::vector<double> read, query, copy, cp;
};

void measure(const Generated& database, Figures& figures) {
    const HistoryDatabase source{database.family, database.label, database.file};
    size_t found = 0;
    figures.read.push_back(timed([&] { found = readTypedAddresses({source}).addresses.size(); }));
    if (found != (database.label.find("never") == std::string::npos ? TYPED_ADDRESS_LIMIT : 0)) {
        std::fprintf(stderr, "history_bench: %s gave %zu addresses\n", database.label.c_str(), found);
        std::exit(1);
    }
    const PrivateFolder folder;
    Result<fs::path> copy;
    figures.copy.push_back(timed([&] { copy = copyDatabase(database.file, folder.path(), nullptr); }));
    figures.query.push_back(timed([&] {
        SqliteConnection connection(copy.value, std::chrono::seconds(60), nullptr);
        database.family->readTypedAddresses(connection, database.label, TYPED_ADDRESS_LIMIT);
    }));
    folder.empty();
    figures.cp.push_back(timed([&] { fs::copy_file(database.file, folder.path() / "plain-copy"); }));
    folder.empty();
}

void print(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("    %-6s median %8.1f ms   best %8.1f ms\n", what, values[values.size() / 2],
                values.front());
}

}  // namespace
}  // namespace corvelle::bench

int main(int argc, char** argv) {
    using namespace corvelle;
    using namespace corvelle::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const PrivateFolder temporary;
    const fs::path work = argc > 2 ? fs::path(argv[2]) : temporary.path();
    const FirefoxHistory firefox;
    const ChromiumHistory chromium;
    std::vector<Generated> databases = {
        {"Firefox, typed one visit in 100", &firefox, work / "typing/places.sqlite"},
        {"Firefox, never typed", &firefox, work / "never/places.sqlite"},
        {"Chromium, typed one visit in 100", &chromium, work / "typing/History"},
        {"Chromium, never typed", &chromium, work / "never/History"},
    };
    for (const Generated& database : databases) {
        if (fs::exists(database.file)) {
            continue;
        }
        std::printf("making %s: %d pages and %d visits ...\n", database.file.c_str(), ROWS, ROWS);
        std::fflush(stdout);
        fs::create_directories(database.file.parent_path());
        fill(database.file, database.family == &firefox,
             database.label.find("never") == std::string::npos ? 100 : 0);
    }
    std::vector<Figures> figures(databases.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t index = 0; index < databases.size(); ++index) {
            measure(databases[index], figures[index]);
        }
    }
    std::printf("%d runs of each\n", runs);
    for (size_t index = 0; index < databases.size(); ++index) {
        std::printf("%s (%.0f MiB):\n", databases[index].label.c_str(),
                    static_cast<double>(fs::file_size(databases[index].file)) / (1 << 20));
        print("read", figures[index].read);
        print("query", figures[index].query);
        print("copy", figures[index].copy);
        print("cp", figures[index].cp);
    }
    return 0;
}
