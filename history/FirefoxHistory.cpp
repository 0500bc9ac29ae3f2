/*
 * Finds Firefox profiles through profiles.ini and reads the typed addresses from their databases.
 * findDatabases goes through the possible roots, orders the profiles of each and reports every
 * places.sqlite that exists, with notes for what it had to pass over. readTypedAddresses then
 * works on an open connection: a TypedVisitWalk supplies places by their typed visits, each place
 * is looked up in moz_places, and the collector gathers the addresses until it is full. Its
 * statements are reused from place to place, so each is reset before it is bound again.
 */
#include "history/FirefoxHistory.h"

#include <algorithm>
#include <cstdint>

#include "history/AddressList.h"
#include "history/SqliteReader.h"
#include "history/TypedVisitWalk.h"
#include "platform/AsciiText.h"
#include "platform/IniFile.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// moz_historyvisits.visit_type of an address typed into the address bar (or picked from its list).
constexpr int64_t TYPED_VISIT = 2;
constexpr size_t MAX_PROFILES_INI_SIZE = 1 << 20;

// The folders that hold profiles.ini: the distribution's package (the old place and the XDG one newer
// versions use), the snap and the flatpak.
std::vector<fs::path> profileRoots(const UserFolders& folders) {
    std::vector<fs::path> roots;
    if (!folders.home.empty()) {
        roots = {folders.home / ".mozilla/firefox", folders.home / "snap/firefox/common/.mozilla/firefox",
                 folders.home / ".var/app/org.mozilla.firefox/.mozilla/firefox",
                 folders.home / ".var/app/org.mozilla.firefox/config/mozilla/firefox"};
    }
    // The XDG root goes second, right after ~/.mozilla/firefox, or first when there is no home
    // folder and the list is still empty.
    if (!folders.config.empty()) {
        roots.insert(roots.begin() + (roots.empty() ? 0 : 1), folders.config / "mozilla/firefox");
    }
    return roots;
}

// A profile's folder from its Path and IsRelative (relative unless "0").
fs::path profileFolder(const fs::path& root, const std::string& path, const std::string* isRelative) {
    return isRelative != nullptr && *isRelative == "0" ? fs::path(path) : root / path;
}

// The profiles of one profiles.ini, in the order the browser would pick them: the default of each
// installation, then the profile marked as the default, then the others as they stand.
std::vector<fs::path> profilesIn(const fs::path& root, const IniFile& ini) {
    std::vector<fs::path> installDefaults;
    std::vector<fs::path> marked;
    std::vector<fs::path> others;
    for (const IniFile::Section& section : ini.sections()) {
        const std::string* path = ini.find(section.name, "Path");
        if (startsWithIgnoringCase(section.name, "install")) {
            if (const std::string* chosen = ini.find(section.name, "Default")) {
                installDefaults.push_back(fs::path(*chosen).is_absolute() ? fs::path(*chosen)
                                                                          : root / *chosen);
            }
        } else if (startsWithIgnoringCase(section.name, "profile") && path != nullptr && !path->empty()) {
            const std::string* isDefault = ini.find(section.name, "Default");
            const fs::path folder = profileFolder(root, *path, ini.find(section.name, "IsRelative"));
            (isDefault != nullptr && *isDefault == "1" ? marked : others).push_back(folder);
        }
    }
    std::vector<fs::path> ordered;
    for (const auto* list : {&installDefaults, &marked, &others}) {
        for (const fs::path& folder : *list) {
            // A profile is often both an installation's default and a section of its own.
            // Comparing normalized paths keeps its first, highest place and drops the repeats.
            if (std::find(ordered.begin(), ordered.end(), folder.lexically_normal()) == ordered.end()) {
                ordered.push_back(folder.lexically_normal());
            }
        }
    }
    return ordered;
}

// The text the user typed to reach the address, where Firefox kept it and it leads a scan there too.
std::string shownAs(SqliteStatement& inputs, int64_t place, const std::string& url) {
    inputs.reset();
    inputs.bind(1, place);
    while (inputs.step()) {
        const std::string typed = inputs.text(0);
        if (typedTextLeadsTo(typed, url)) {
            return typed;
        }
    }
    return url;
}

}  // namespace

void FirefoxHistory::findDatabases(const UserFolders& folders, std::vector<HistoryDatabase>& found,
                                   std::vector<std::string>& notes) const {
    for (const fs::path& root : profileRoots(folders)) {
        const fs::path ini = root / "profiles.ini";
        const Result<std::optional<std::string>> text = IniFile::readText(ini, MAX_PROFILES_INI_SIZE);
        if (!text.ok()) {
            notes.push_back("passed over the Firefox profiles in " + root.string() + ": " + text.reason);
            continue;
        }
        // No value without an error means there is no profiles.ini to read, which is normal for a
        // root that is not in use, so no note is made.
        if (!text.value) {
            continue;
        }
        for (const fs::path& profile : profilesIn(root, IniFile::parse(*text.value))) {
            const fs::path places = profile / "places.sqlite";
            std::error_code error;
            if (fs::exists(places, error)) {
                // The entry keeps a pointer to this object, which must therefore outlive it.
                found.push_back(HistoryDatabase{this, "Firefox", places});
            } else {
                notes.push_back("passed over Firefox history " + places.string() + ": there is no such file");
            }
        }
    }
}

std::vector<TypedAddress> FirefoxHistory::readTypedAddresses(SqliteConnection& database,
                                                             const std::string& source, size_t limit) const {
    const int64_t schema = database.userVersion();
    // Takes the latest ?1 visits of every type and marks the typed ones in its third column, so
    // the type is not a filter here and the row limit counts untyped visits too.
    auto newest = prepareOnSchema(database,
                                  "SELECT place_id, visit_date, visit_type = ?2 FROM moz_historyvisits ORDER "
                                  "BY visit_date DESC LIMIT ?1",
                                  "Firefox", schema);
    // Takes only typed visits up to the date ?1 and gives one row for each place, dated by its
    // last such visit. NOT INDEXED forbids SQLite to use an index for finding the rows.
    auto older =
        prepareOnSchema(database,
                        "SELECT place_id, MAX(visit_date) AS last FROM moz_historyvisits NOT INDEXED "
                        "WHERE visit_type = ?2 AND visit_date <= ?1 GROUP BY place_id ORDER BY last DESC",
                        "Firefox", schema);
    // Only ?2 is bound here; ?1 is left to the walk. The binding has to come before both
    // statements are moved into it.
    newest->bind(2, TYPED_VISIT);
    older->bind(2, TYPED_VISIT);
    const auto places =
        prepareOnSchema(database, "SELECT url, typed FROM moz_places WHERE id = ?1", "Firefox", schema);
    const auto inputs = prepareOnSchema(
        database, "SELECT input FROM moz_inputhistory WHERE place_id = ?1 ORDER BY use_count DESC", "Firefox",
        schema);
    TypedVisitWalk visits(std::move(newest), std::move(older));
    TypedAddressCollector collector(limit, source);
    visits.forEachPage([&](const TypedVisitWalk::Page& place) {
        places->reset();
        places->bind(1, place.id);
        // A visit row alone is not enough: the place must still exist and carry the typed flag
        // itself, or it is skipped.
        if (places->step() && places->integer(1) == 1) {
            const std::string url = places->text(0);
            collector.add(shownAs(*inputs, place.id, url), url, place.typedAt);
        }
        // Tells the walk whether the collector has room for more.
        return !collector.full();
    });
    return collector.take();
}

}  // namespace corvelle
