/*
 * Finds the History files of Chromium and Chrome profiles and reads the typed addresses from one
 * such database. Reading first checks the meta table's compatibility number, then prepares two
 * queries on visits and gives them to a TypedVisitWalk. For each page the walk delivers, the
 * address is looked up in urls and offered to a TypedAddressCollector, which drops duplicates and
 * ends the walk when full. The collector keeps arrival order, so the order of the result is that
 * of the walk.
 */
#include "history/ChromiumHistory.h"

#include <algorithm>

#include "history/AddressList.h"
#include "history/SqliteReader.h"
#include "history/TypedVisitWalk.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// The core of visits.transition (its low byte) for an address typed into the address bar.
constexpr int64_t TRANSITION_CORE_MASK = 0xFF;
constexpr int64_t TRANSITION_TYPED = 1;
// Chromium counts time in microseconds since 1601.
constexpr int64_t MICROSECONDS_FROM_1601_TO_1970 = 11644473600LL * 1000000;

struct UserDataFolder {
    const char* browser;
    fs::path folder;
};

// The user data folders: the distribution's packages, the snap and the flatpaks.
std::vector<UserDataFolder> userDataFolders(const UserFolders& folders) {
    std::vector<UserDataFolder> found;
    // An empty base joined with "chromium" would be a path relative to the working directory, so
    // unknown bases are skipped.
    if (!folders.config.empty()) {
        found.push_back({"Chromium", folders.config / "chromium"});
        found.push_back({"Chrome", folders.config / "google-chrome"});
    }
    if (!folders.home.empty()) {
        found.push_back({"Chromium", folders.home / "snap/chromium/common/chromium"});
        found.push_back({"Chromium", folders.home / ".var/app/org.chromium.Chromium/config/chromium"});
        found.push_back({"Chrome", folders.home / ".var/app/com.google.Chrome/config/google-chrome"});
    }
    return found;
}

// "Profile 2" before "Profile 10".
bool byNumberedName(const std::string& a, const std::string& b) {
    const auto number = [](const std::string& name) {
        // For a name made only of digits find_last_not_of gives npos, and adding 1 wraps to 0: the
        // stem is empty and the whole name counts as digits.
        const size_t digits = name.find_last_not_of("0123456789") + 1;
        return std::make_pair(name.substr(0, digits), name.size() - digits);
    };
    const auto [aStem, aDigits] = number(a);
    const auto [bStem, bDigits] = number(b);
    // With equal stems the shorter run of digits comes first: "Profile 2" has 1 digit, "Profile
    // 10" has 2. Runs of equal length sort as text, which is then also their numeric order.
    return aStem != bStem ? aStem < bStem : aDigits != bDigits ? aDigits < bDigits : a < b;
}

// The profile folders: "Default" first, then the others ("Profile 1", ...); a folder is a profile when it
// holds the browser's Preferences or a History. The guest and system profiles keep no one's history.
std::vector<std::string> profilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception, so a browser that is not installed simply has no profiles.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (name == "Guest Profile" || name == "System Profile" || !entry.is_directory(ignored) ||
            (!fs::exists(entry.path() / "Preferences", ignored) &&
             !fs::exists(entry.path() / "History", ignored))) {
            continue;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a == "Default" || (b != "Default" && byNumberedName(a, b));
    });
    return names;
}

// A number the meta table holds, 0 when it holds none.
int64_t metaNumber(SqliteConnection& database, std::string_view key) {
    // The version is what is being read here, so an error about a missing meta table reports
    // schema version 0.
    const auto meta = prepareOnSchema(database, "SELECT value FROM meta WHERE key = ?1", "Chromium", 0);
    meta->bind(1, key);
    return meta->step() ? meta->integer(0) : 0;
}

}  // namespace

void ChromiumHistory::findDatabases(const UserFolders& folders, std::vector<HistoryDatabase>& found,
                                    std::vector<std::string>& notes) const {
    for (const UserDataFolder& data : userDataFolders(folders)) {
        for (const std::string& profile : profilesIn(data.folder)) {
            const fs::path history = data.folder / profile / "History";
            std::error_code error;
            // A failed check counts as absent too: the profile is noted and the search goes on.
            if (fs::exists(history, error)) {
                found.push_back(HistoryDatabase{this, data.browser, history});
            } else {
                notes.push_back("passed over " + std::string(data.browser) + " history " + history.string() +
                                ": there is no such file");
            }
        }
    }
}

std::vector<TypedAddress> ChromiumHistory::readTypedAddresses(SqliteConnection& database,
                                                              const std::string& source, size_t limit) const {
    const int64_t schema = metaNumber(database, "version");
    // The test is on the oldest reader version the database accepts, not on its own version, so a
    // newer schema that still declares itself compatible is read. A missing entry gives 0 and
    // passes.
    if (const int64_t needed = metaNumber(database, "last_compatible_version");
        needed > NEWEST_KNOWN_SCHEMA) {
        throw HistorySchemaError("a newer version of the browser wrote it (schema version " +
                                 std::to_string(schema) + ", readable from version " +
                                 std::to_string(needed) + " on; this program reads " +
                                 std::to_string(NEWEST_KNOWN_SCHEMA) + " and older)");
    }
    // Visits of every kind are returned, with a third column of 1 for typed ones and 0 for others,
    // so LIMIT bounds the rows examined and not the typed visits found.
    auto newest = prepareOnSchema(
        database,
        "SELECT url, visit_time, (transition & ?3) = ?2 FROM visits ORDER BY visit_time DESC LIMIT ?1",
        "Chromium", schema);
    // One row for each page, with its latest typed visit at or before ?1. The bound is inclusive,
    // so visits sharing that exact time are not lost; a page met twice is dropped by the
    // collector. NOT INDEXED makes SQLite scan the table itself.
    auto older =
        prepareOnSchema(database,
                        "SELECT url, MAX(visit_time) AS last FROM visits NOT INDEXED "
                        "WHERE (transition & ?3) = ?2 AND visit_time <= ?1 GROUP BY url ORDER BY last DESC",
                        "Chromium", schema);
    // Must come before the moves below, which leave newest and older null. Both queries number
    // these two parameters alike; ?1 is left for the walk.
    for (SqliteStatement* statement : {newest.get(), older.get()}) {
        statement->bind(2, TRANSITION_TYPED).bind(3, TRANSITION_CORE_MASK);
    }
    const auto urls =
        prepareOnSchema(database, "SELECT url, typed_count FROM urls WHERE id = ?1", "Chromium", schema);
    TypedVisitWalk visits(std::move(newest), std::move(older));
    TypedAddressCollector collector(limit, source);
    visits.forEachPage([&](const TypedVisitWalk::Page& page) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, and this
        // one serves every page.
        urls->reset();
        urls->bind(1, page.id);
        // A page needs both a row in urls and a typed_count above 0; a typed visit alone does not
        // list it.
        if (urls->step() && urls->integer(1) > 0) {
            const std::string url = urls->text(0);
            // Shifts the time to microseconds since 1970: 13000000000000000 becomes
            // 1355526400000000.
            collector.add(url, url, page.typedAt - MICROSECONDS_FROM_1601_TO_1970);
        }
        return !collector.full();
    });
    return collector.take();
}

}  // namespace corvelle
