#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

// A home folder of the test's own with browser profiles made of the committed history fixtures.
namespace corvelle::test {

namespace fs = std::filesystem;

inline fs::path historyFixture(const std::string& name) {
    return fs::path(CORVELLE_TEST_DATA) / "browser-history" / name;
}

// Every file below a folder with its contents and its modification time, to see that nothing changed.
struct FolderSnapshot {
    std::map<fs::path, std::pair<std::string, long long>> files;

    static FolderSnapshot of(const fs::path& folder) {
        FolderSnapshot snapshot;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            struct stat status {};
            ::stat(entry.path().c_str(), &status);
            snapshot.files[entry.path()] = {readFile(entry.path()),
                                            status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
        }
        return snapshot;
    }
    bool operator==(const FolderSnapshot&) const = default;
};

class BrowserHome {
public:
    // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into the test's folder while the object lives.
    BrowserHome() {
        fs::create_directories(home());
        fs::create_directories(runtime());
        environment.set("HOME", home().string());
        environment.unset("XDG_CONFIG_HOME");
        environment.set("XDG_RUNTIME_DIR", runtime().string());
    }

    fs::path home() const { return folder / "home"; }
    fs::path runtime() const { return folder / "run"; }

    // Copies a fixture database (with its write-ahead log, where it has one) to target.
    static void copyDatabase(const std::string& fixture, const fs::path& target) {
        fs::create_directories(target.parent_path());
        fs::copy_file(historyFixture(fixture), target, fs::copy_options::overwrite_existing);
        if (fs::exists(historyFixture(fixture + "-wal"))) {
            fs::copy_file(historyFixture(fixture + "-wal"), fs::path(target.string() + "-wal"),
                          fs::copy_options::overwrite_existing);
        }
    }

    // A Firefox profile folder below root (relative to the home folder) holding the fixture as its
    // places.sqlite; no database when fixture is empty.
    fs::path firefoxProfile(const std::string& root, const std::string& name,
                            const std::string& fixture) const {
        const fs::path profile = home() / root / name;
        fs::create_directories(profile);
        if (!fixture.empty()) {
            copyDatabase("firefox/" + fixture + "/places.sqlite", profile / "places.sqlite");
        }
        return profile;
    }

    void profilesIni(const std::string& root, const std::string& text) const {
        writeFile(home() / root / "profiles.ini", text);
    }

    // A Chromium profile folder in the user data folder (relative to the home folder), with its
    // Preferences and the fixture as its History; no History when fixture is empty.
    fs::path chromiumProfile(const std::string& userData, const std::string& name,
                             const std::string& fixture) const {
        const fs::path profile = home() / userData / name;
        writeFile(profile / "Preferences", "{}");
        if (!fixture.empty()) {
            copyDatabase("chromium/" + fixture + "/History", profile / "History");
        }
        return profile;
    }

    // Runs SQL on a database of the home folder, as a browser or a broken disk would change it.
    static void change(const fs::path& database, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    TempDir folder;
    ScopedEnvironment environment;
};

// The profiles.ini of one default profile at the given relative path.
inline std::string oneProfileIni(const std::string& path) {
    return "[Profile0]\nName=default-release\nIsRelative=1\nPath=" + path +
           "\nDefault=1\n\n"
           "[General]\nStartWithLastProfile=1\nVersion=2\n";
}

}  // namespace corvelle::test
