// The typed addresses of real browser profiles, read from the databases Chromium and Firefox wrote.
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history/ChromiumHistory.h"
#include "history/TypedAddressReader.h"
#include "tests/history/BrowserHome.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using test::BrowserHome;
using test::FolderSnapshot;
using test::oneProfileIni;

// The page each fixture's Chromium was started with, which Chromium counts as typed; its visit is the
// newest of the Chromium fixtures.
const std::string CHROMIUM_START_PAGE = "http://127.0.0.1:8732/index.html";

// The outcome of one pass over the test home, reduced to plain texts that a test can compare.
struct Reading {
    std::vector<std::string> addresses;
    std::vector<std::string> notes;
};

// Runs both steps as the program would, finding the databases and then reading them. It takes no
// home: the search starts from UserFolders::current(), so the test's BrowserHome must be alive
// during the call.
Reading readHome() {
    Reading reading;
    const std::vector<HistoryDatabase> databases =
        findHistoryDatabases(UserFolders::current(), reading.notes);
    HistoryReading read = readTypedAddresses(databases);
    for (const TypedAddress& address : read.addresses) {
        reading.addresses.push_back(address.address);
    }
    // Notes from the search come before those from the reading; the tests compare notes by
    // position.
    reading.notes.insert(reading.notes.end(), read.notes.begin(), read.notes.end());
    return reading;
}

// What the "default-release" fixture gives, newest first. Rows with an unreadable Chromium
// database expect this same list, which shows that one bad database costs nothing of another.
const std::vector<std::string> FIREFOX_DEFAULT = {
    // Typed as "example.org/games/", which leads a scan to the same address; "secure.example.org" and
    // "old.example/flash" would not (the browser went to https), so those show as stored.
    "example.org/games/", "https://secure.example.org/", "https://both.example/arcade/",
    "http://twice.example/", "https://old.example/flash/"};

// Both ends are included, and numbers below 10 get a leading zero: many(1, 25) runs from "many01"
// to "many25".
std::vector<std::string> many(int from, int to) {
    std::vector<std::string> addresses;
    for (int n = from; n <= to; ++n) {
        addresses.push_back("https://many" + std::string(n < 10 ? "0" : "") + std::to_string(n) +
                            ".example/");
    }
    return addresses;
}

struct HomeCase {
    // Also names the test, so it must be unique among the rows and hold only characters GoogleTest
    // accepts in a name.
    const char* label;
    // Fills the still empty home before anything is read.
    std::function<void(BrowserHome&)> make;
    // The whole list in its exact order, not just addresses that must be among the result.
    std::vector<std::string> addresses;
    // What each note says, in order; one note for each database passed over.
    std::vector<std::string> notes;
};

// GoogleTest finds this by the argument's type and prints the label on a failure, instead of the
// bytes of the struct.
void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.label;
}

// Holds no state: each test builds its own BrowserHome in its body, so no row sees another's
// profiles.
class TypedAddresses : public ::testing::TestWithParam<HomeCase> {};

// Whatever the profiles hold, the browsers' files are left as they were, and no copy of them remains.
TEST_P(TypedAddresses, AreReadNewestFirstEachOnce) {
    const HomeCase& c = GetParam();
    BrowserHome home;
    c.make(home);
    // Taken after the setup and before the reading, so that only what the reading does can make a
    // difference. SQLite may leave files such as "-shm" beside a database it opens, and those
    // would show here too.
    const FolderSnapshot before = FolderSnapshot::of(home.home());
    const Reading reading = readHome();
    EXPECT_EQ(reading.addresses, c.addresses);
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(reading.notes.size(), c.notes.size()) << ::testing::PrintToString(reading.notes);
    for (size_t index = 0; index < c.notes.size(); ++index) {
        // Only the telling part is looked for, since a note may also hold text that changes with
        // the run or the SQLite library.
        EXPECT_NE(reading.notes[index].find(c.notes[index]), std::string::npos) << reading.notes[index];
    }
    EXPECT_TRUE(FolderSnapshot::of(home.home()) == before);
    EXPECT_TRUE(fs::is_empty(home.runtime()));
}

// The second argument is the profile's folder and the third the fixture to fill it with; an empty
// fixture name makes a profile without a database. The folder name must be the same in
// profiles.ini, through which Firefox profiles are found.
void firefoxDefault(BrowserHome& home) {
    home.firefoxProfile(".mozilla/firefox", "abcd.default-release", "default-release");
    home.profilesIni(".mozilla/firefox", oneProfileIni("abcd.default-release"));
}

// Chromium needs no counterpart to profiles.ini here, as its profiles are found by their folders.
void chromiumDefault(BrowserHome& home) {
    home.chromiumProfile(".config/chromium", "Default", "Default");
}

// Overwrites the database's pages after the first (its schema) with a pattern no page can hold.
void damagePages(const fs::path& database) {
    std::string bytes = test::readFile(database);
    // The first 4096 bytes stay whole, so the file still opens as a database and the damage shows
    // only once its tables are read.
    for (size_t at = 4096; at < bytes.size(); ++at) {
        // The pattern repeats every 64 bytes: offset 4096 gives 0xA5, 4097 gives 0xA4. Each page
        // therefore starts with 0xA5, which is no valid type byte of an SQLite tree page.
        bytes[at] = static_cast<char>(0xA5 ^ (at & 0x3F));
    }
    test::writeFile(database, bytes);
}

// The rows go from sound profiles to empty ones and then to databases that must be passed over. A
// database passed over leaves one note and no addresses, while an empty history leaves no note.
INSTANTIATE_TEST_SUITE_P(
    Profiles, TypedAddresses,
    ::testing::Values(
        HomeCase{"NoBrowser", [](BrowserHome&) {}, {}, {}},
        HomeCase{"Firefox", firefoxDefault, FIREFOX_DEFAULT, {}},
        HomeCase{"Chromium",
                 chromiumDefault,
                 {CHROMIUM_START_PAGE, "https://chromium.example/", "https://both.example/arcade/",
                  "http://twice.example/", "http://chromium.example/old/"},
                 {}},
        // Both browsers' addresses in one list by time; an address typed in both comes once, at its
        // newer time.
        HomeCase{"FirefoxAndChromium",
                 [](BrowserHome& home) {
                     // Each browser alone gives five addresses. Two of them, both.example and
                     // twice.example, were typed in both, so the joint list has eight. Chromium's
                     // start page leads although Firefox is set up first, so the order comes from
                     // the times and not from the browser.
                     firefoxDefault(home);
                     chromiumDefault(home);
                 },
                 {CHROMIUM_START_PAGE, "https://chromium.example/", "example.org/games/",
                  "https://secure.example.org/", "https://both.example/arcade/", "http://twice.example/",
                  "https://old.example/flash/", "http://chromium.example/old/"},
                 {}},
        HomeCase{"MoreThanTheBoxHolds",
                 [](BrowserHome& home) {
                     // The result must end at many25 and run in number order, so the lowest
                     // numbers are the newest visits.
                     home.firefoxProfile(".mozilla/firefox", "many", "many");
                     home.profilesIni(".mozilla/firefox", oneProfileIni("many"));
                 },
                 many(1, 25),
                 {}},
        // Typed while Firefox ran: the rows are in its write-ahead log, not yet in the database.
        HomeCase{"UnmergedLog",
                 [](BrowserHome& home) {
                     // Reading the main database file without its log would give merged.example
                     // alone.
                     home.firefoxProfile(".mozilla/firefox", "p.default", "unmerged");
                     home.profilesIni(".mozilla/firefox", oneProfileIni("p.default"));
                 },
                 {"https://unmerged2.example/", "https://unmerged.example/", "https://merged.example/"},
                 {}},
        // Profiles whose browser ran but where nothing was typed, and profiles without a database.
        HomeCase{"EmptyProfiles",
                 [](BrowserHome& home) {
                     home.firefoxProfile(".mozilla/firefox", "fresh", "fresh");
                     // Listed in the ini below but without places.sqlite, so it must be noted as
                     // missing. The "fresh" profile has a database with nothing typed in it and
                     // must stay silent.
                     home.firefoxProfile(".mozilla/firefox", "never-started", "");
                     home.profilesIni(
                         ".mozilla/firefox",
                         oneProfileIni("fresh") + "[Profile1]\nName=new\nIsRelative=1\nPath=never-started\n");
                     // Even this one yields the start page, because the browser was started with
                     // it.
                     home.chromiumProfile(".config/chromium", "Default", "fresh");
                     home.chromiumProfile(".config/chromium", "Profile 3", "");
                 },
                 {CHROMIUM_START_PAGE},
                 {"never-started/places.sqlite: there is no such file",
                  "Profile 3/History: there is no such file"}},
        HomeCase{"DamagedPages",
                 [](BrowserHome& home) {
                     firefoxDefault(home);
                     // Firefox is left whole, so the row also shows that its addresses still come
                     // through.
                     damagePages(home.chromiumProfile(".config/chromium", "Default", "Default") / "History");
                 },
                 FIREFOX_DEFAULT,
                 {"Default/History: the database is damaged"}},
        HomeCase{"NotADatabase",
                 [](BrowserHome& home) {
                     firefoxDefault(home);
                     // The text matches the first 15 bytes of SQLite's file signature and differs
                     // at the 16th, where a real database has a zero byte and this has a comma. A
                     // check of the readable words alone would be fooled.
                     test::writeFile(home.chromiumProfile(".config/chromium", "Default", "") / "History",
                                     "SQLite format 3, or so it says\n");
                 },
                 FIREFOX_DEFAULT,
                 {"Default/History: the database is damaged"}},
        HomeCase{"CutShort",
                 [](BrowserHome& home) {
                     const fs::path history =
                         home.chromiumProfile(".config/chromium", "Default", "Default") / "History";
                     // The first third keeps the database header, so the file looks right at its
                     // start but lacks pages that the header and tables refer to.
                     fs::resize_file(history, fs::file_size(history) / 3);
                 },
                 {},
                 {"Default/History: the database is damaged"}},
        HomeCase{"NewerChromium",
                 [](BrowserHome& home) {
                     // Only the version number is raised, and the tables stay as the reader knows
                     // them, so the refusal must come from that number. Taking it from the
                     // constant keeps the row one step ahead when the known schema moves on.
                     BrowserHome::change(
                         home.chromiumProfile(".config/chromium", "Default", "Default") / "History",
                         "UPDATE meta SET value = '" +
                             std::to_string(ChromiumHistory::NEWEST_KNOWN_SCHEMA + 1) +
                             "' WHERE key = 'last_compatible_version'");
                 },
                 {},
                 {"a newer version of the browser wrote it"}},
        HomeCase{"FirefoxWithoutVisitTypes",
                 [](BrowserHome& home) {
                     firefoxDefault(home);
                     // Dropping the column makes the history unreadable for the program's query.
                     // The odd version number is set so that the note can be checked to report
                     // what the database itself says.
                     BrowserHome::change(home.home() / ".mozilla/firefox/abcd.default-release/places.sqlite",
                                         "ALTER TABLE moz_historyvisits DROP COLUMN visit_type; "
                                         "PRAGMA user_version = 999");
                 },
                 {},
                 {"not those of the Firefox history this program reads (schema version 999"}},
        HomeCase{"NamedPipeForADatabase",
                 [](BrowserHome& home) {
                     const fs::path profile = home.chromiumProfile(".config/chromium", "Default", "");
                     // Opening a pipe for reading blocks until someone opens it for writing, which
                     // nobody does here. The file's kind must therefore be checked before a plain
                     // open, or this test would hang.
                     ASSERT_EQ(::mkfifo((profile / "History").c_str(), 0600), 0);
                 },
                 {},
                 {"Default/History: not a regular file"}}),
    test::LabelName());

// ---- Where the profiles are ----------------------------------------------------------------------------

struct DiscoveryCase {
    const char* label;
    // Mostly uses the "fresh" fixture, as only the place of a database matters here and not what
    // is in it.
    std::function<void(BrowserHome&)> make;
    // The databases found, relative to the home folder, in the order they are read.
    std::vector<std::string> databases;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) {
    *out << c.label;
}

// A suite of its own, because a parameterized suite takes one parameter type.
class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, FindsEachProfilesDatabaseTheDefaultFirst) {
    BrowserHome home;
    GetParam().make(home);
    std::vector<std::string> notes;
    std::vector<std::string> found;
    for (const HistoryDatabase& database : findHistoryDatabases(UserFolders::current(), notes)) {
        // The path is given relative to the home, whose own place can differ from run to run.
        // lexically_relative works on the text alone and follows no links, so the result shows by
        // which path a linked profile was found.
        found.push_back(database.browser + " " + database.file.lexically_relative(home.home()).string());
    }
    EXPECT_EQ(found, GetParam().databases);
    // Finding alone must not complain, not even about folders that turn out to be no profiles.
    EXPECT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, Discovery,
    ::testing::Values(
        // The installation's default first, then the profile marked default, then the rest in file order.
        DiscoveryCase{
            "SeveralFirefoxProfiles",
            [](BrowserHome& home) {
                for (const char* name : {"a.first", "b.marked", "c.installed", "d.last"}) {
                    home.firefoxProfile(".mozilla/firefox", name, "fresh");
                }
                // Lies outside the Firefox folder, for the entry below with IsRelative=0 and a
                // full path.
                home.firefoxProfile("elsewhere", "absolute", "fresh");
                // The install section names its default by path, c.installed, and outranks the
                // Default=1 of b.marked. The others keep their file order: a.first, absolute,
                // d.last. Profile4 writes its keys in lower case and must be found all the same,
                // while [General] describes no profile.
                home.profilesIni(".mozilla/firefox",
                                 "[Profile0]\nName=first\nIsRelative=1\nPath=a.first\n\n"
                                 "[Profile1]\nName=marked\nIsRelative=1\nPath=b.marked\nDefault=1\n\n"
                                 "[Profile2]\nName=installed\nIsRelative=1\nPath=c.installed\n\n"
                                 "[Profile3]\nName=absolute\nIsRelative=0\nPath=" +
                                     (home.home() / "elsewhere/absolute").string() +
                                     "\n\n"
                                     "[Profile4]\nName=last\nisrelative=1\npath=d.last\n\n"
                                     "[Install4F96D1932A9F858E]\nDefault=c.installed\nLocked=1\n\n"
                                     "[General]\nStartWithLastProfile=1\nVersion=2\n");
            },
            {"Firefox .mozilla/firefox/c.installed/places.sqlite",
             "Firefox .mozilla/firefox/b.marked/places.sqlite",
             "Firefox .mozilla/firefox/a.first/places.sqlite", "Firefox elsewhere/absolute/places.sqlite",
             "Firefox .mozilla/firefox/d.last/places.sqlite"}},
        DiscoveryCase{
            "ChromiumProfiles",
            [](BrowserHome& home) {
                // Created out of order on purpose of the check: Default must come first, then
                // Profile 2 before Profile 10, which a comparison as plain text would turn round.
                // The guest profile must not be listed.
                for (const char* name : {"Profile 10", "Profile 2", "Default", "Guest Profile"}) {
                    home.chromiumProfile(".config/chromium", name, "fresh");
                }
                home.chromiumProfile(".config/google-chrome", "Default", "fresh");
                // A folder beside the profiles that is none. It must give neither a database nor a
                // note, unlike a "Profile 3" without its History file.
                fs::create_directories(home.home() / ".config/chromium/Crashpad");
            },
            {"Chromium .config/chromium/Default/History", "Chromium .config/chromium/Profile 2/History",
             "Chromium .config/chromium/Profile 10/History", "Chrome .config/google-chrome/Default/History"}},
        DiscoveryCase{
            "SnapAndFlatpak",
            [](BrowserHome& home) {
                home.firefoxProfile("snap/firefox/common/.mozilla/firefox", "s.default", "fresh");
                // Each Firefox folder has its own profiles.ini, and the profiles of both places
                // must be found.
                home.profilesIni("snap/firefox/common/.mozilla/firefox", oneProfileIni("s.default"));
                home.firefoxProfile(".var/app/org.mozilla.firefox/.mozilla/firefox", "f.default", "fresh");
                home.profilesIni(".var/app/org.mozilla.firefox/.mozilla/firefox", oneProfileIni("f.default"));
                home.chromiumProfile("snap/chromium/common/chromium", "Default", "fresh");
                // Inside a Flatpak application's folder the configuration folder is "config",
                // without the leading dot it has in the home.
                home.chromiumProfile(".var/app/org.chromium.Chromium/config/chromium", "Default", "fresh");
                home.chromiumProfile(".var/app/com.google.Chrome/config/google-chrome", "Default", "fresh");
            },
            {"Firefox snap/firefox/common/.mozilla/firefox/s.default/places.sqlite",
             "Firefox .var/app/org.mozilla.firefox/.mozilla/firefox/f.default/places.sqlite",
             "Chromium snap/chromium/common/chromium/Default/History",
             "Chromium .var/app/org.chromium.Chromium/config/chromium/Default/History",
             "Chrome .var/app/com.google.Chrome/config/google-chrome/Default/History"}},
        // Newer Firefox keeps its profiles in the XDG configuration folder; a link from the old place to
        // it does not make the profile count twice.
        DiscoveryCase{"XdgFolderLinkedFromTheOldPlace",
                      [](BrowserHome& home) {
                          home.firefoxProfile(".config/mozilla/firefox", "x.default", "fresh");
                          home.profilesIni(".config/mozilla/firefox", oneProfileIni("x.default"));
                          // The link's parent must exist first, since making a link creates no
                          // folders.
                          fs::create_directories(home.home() / ".mozilla");
                          // The same database can now be reached by two paths. It must be listed
                          // once, under the old one.
                          fs::create_directory_symlink(home.home() / ".config/mozilla/firefox",
                                                       home.home() / ".mozilla/firefox");
                      },
                      {"Firefox .mozilla/firefox/x.default/places.sqlite"}}),
    test::LabelName());

// ---- A browser at work -----------------------------------------------------------------------------------

// Another process holds a write transaction open on the database, its changes partly written out: the
// reading neither waits for it nor sees its changes.
void holdWriteTransaction(const fs::path& database, const std::string& insert,
                          const std::function<void()>& read) {
    // Carries one byte from the child to the parent, to say that the transaction is open and
    // whether that worked.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // Opened only after the fork, because an SQLite connection must not be carried over into a
        // child process.
        sqlite3* db = nullptr;
        bool held = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                    // A cache of one page writes the changes into the file before the commit.
                    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
                        SQLITE_OK;
        // With room for one page in the cache, this many rows cannot all wait in memory. The loop
        // ends at the first insert that fails.
        for (int row = 0; held && row < 2000; ++row) {
            held = sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        const char answer = held ? '1' : '0';
        // Sent on failure too, so that the parent does not wait for an answer that never comes.
        // The child then sleeps with its transaction neither committed nor rolled back.
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = '0';
    // Blocks until the child has answered, so the reading cannot start before the lock is held.
    // The parent has closed its own writing end, so a child that died early ends the wait with 0
    // bytes.
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    // Does not leave the function on failure: the child must still be killed and waited for below,
    // or it would sleep on.
    EXPECT_EQ(answer, '1');
    // This is the parameter, which hides the system call of the same name; hence the "::" above.
    read();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(LockedDatabases, GiveTheLastCommittedAddressesAtOnce) {
    BrowserHome home;
    firefoxDefault(home);
    const fs::path places = home.home() / ".mozilla/firefox/abcd.default-release/places.sqlite";
    const fs::path history = home.chromiumProfile(".config/chromium", "Default", "Default") / "History";
    // The setting is stored in the file, so the child's connection writes to a log as well. The
    // Chromium database keeps its rollback journal, and so the test covers both ways SQLite
    // handles a writer.
    BrowserHome::change(places, "PRAGMA journal_mode = WAL");
    // The random ending keeps the 2000 addresses apart. The times differ in size because Firefox
    // counts microseconds from 1970 and Chromium from 1601.
    holdWriteTransaction(
        places,
        "INSERT INTO moz_places (url, typed, guid) VALUES ('https://uncommitted.example/' || random(), 1, "
        "hex(randomblob(6))); INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES "
        "(last_insert_rowid(), 1900000000000000, 2)",
        [&] {
            // Nested, so that both databases are locked at the same moment when the innermost
            // function reads them.
            holdWriteTransaction(
                history,
                "INSERT INTO urls (url, typed_count, last_visit_time) VALUES ('https://uncommitted.example/' "
                "|| "
                "random(), 1, 19000000000000000); INSERT INTO visits (url, visit_time, transition) VALUES "
                "(last_insert_rowid(), 19000000000000000, 1)",
                [&] {
                    // Shows that the Chromium transaction has a rollback journal on disk; without
                    // it the reading would meet no half-written database. A failure leaves only
                    // this function, and the children are still ended.
                    ASSERT_TRUE(fs::exists(history.string() + "-journal"));
                    const Reading reading = readHome();
                    // A locked database must be read, not passed over with a note.
                    EXPECT_TRUE(reading.notes.empty()) << ::testing::PrintToString(reading.notes);
                    // The same eight addresses as for FirefoxAndChromium without any lock.
                    EXPECT_EQ(reading.addresses,
                              (std::vector<std::string>{CHROMIUM_START_PAGE, "https://chromium.example/",
                                                        "example.org/games/", "https://secure.example.org/",
                                                        "https://both.example/arcade/",
                                                        "http://twice.example/", "https://old.example/flash/",
                                                        "http://chromium.example/old/"}));
                });
        });
    EXPECT_TRUE(fs::is_empty(home.runtime()));
}

TEST(Cancelling, StopsTheReadingWithoutANote) {
    BrowserHome home;
    firefoxDefault(home);
    chromiumDefault(home);
    std::vector<std::string> notes;
    const std::vector<HistoryDatabase> databases = findHistoryDatabases(UserFolders::current(), notes);
    // Makes sure that there was something to read, or the empty result below would prove nothing.
    ASSERT_EQ(databases.size(), 2u);
    // Set before the reading starts, so the outcome does not depend on timing. The options hold
    // only a pointer to it, so it must outlive the call.
    std::atomic<bool> cancel{true};
    HistoryReadOptions options;
    options.cancel = &cancel;
    const HistoryReading reading = readTypedAddresses(databases, options);
    EXPECT_TRUE(reading.addresses.empty());
    // A cancelled reading is no failure of a database, so none may be reported as passed over.
    EXPECT_TRUE(reading.notes.empty());
    EXPECT_TRUE(fs::is_empty(home.runtime()));
}

}  // namespace
}  // namespace corvelle
