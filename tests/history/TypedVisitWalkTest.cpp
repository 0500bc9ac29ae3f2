// The walk through the typed visits: the newest along the index of times, the rest in one pass.
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "history/DatabaseCopy.h"
#include "history/TypedVisitWalk.h"
#include "tests/history/BrowserHome.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// (page, time, typed) rows in a history of the walk's own making.
using Visits = std::vector<std::tuple<int, int, bool>>;
using Pages = std::vector<std::pair<int64_t, int64_t>>;

Pages walk(const Visits& visits, int64_t newestVisits, size_t wanted = 100) {
    test::TempDir folder;
    const fs::path file = folder / "visits.sqlite";
    std::string sql =
        "CREATE TABLE visits (id INTEGER PRIMARY KEY, page INTEGER, time INTEGER, typed INTEGER);"
        "CREATE INDEX visits_time ON visits (time); BEGIN;";
    for (const auto& [page, time, typed] : visits) {
        sql += "INSERT INTO visits (page, time, typed) VALUES (" + std::to_string(page) + ", " +
               std::to_string(time) + ", " + (typed ? "1" : "0") + ");";
    }
    test::BrowserHome::change(file, sql + "COMMIT;");
    SqliteConnection database(file, std::chrono::seconds(5), nullptr);
    TypedVisitWalk walk(
        std::make_unique<SqliteStatement>(database,
                                          "SELECT page, time, typed FROM visits ORDER BY time DESC LIMIT ?1"),
        std::make_unique<SqliteStatement>(database,
                                          "SELECT page, MAX(time) AS last FROM visits NOT INDEXED WHERE "
                                          "typed AND time <= ?1 GROUP BY page ORDER BY last DESC"),
        newestVisits);
    Pages pages;
    walk.forEachPage([&](const TypedVisitWalk::Page& page) {
        pages.emplace_back(page.id, page.typedAt);
        return pages.size() < wanted;
    });
    // Visits of the same time come in no particular order.
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return pages;
}

TEST(TypedVisitWalk, GivesEachTypedPageOnceAtItsNewestTypedVisit) {
    // Added out of the order of time, as a browser does when it imports or synchronises history.
    const Visits visits = {{1, 9, true}, {2, 10, false}, {3, 8, true},  {2, 5, true}, {2, 2, true},
                           {1, 3, true}, {4, 8, true},   {5, 7, false}, {6, 1, true}};
    const Pages all = {{1, 9}, {3, 8}, {4, 8}, {2, 5}, {6, 1}};
    EXPECT_EQ(walk(visits, 3), all);  // the newest three visits, then the rest in one pass
    EXPECT_EQ(walk(visits, 1), all);
    EXPECT_EQ(walk(visits, 100), all);  // every visit along the index
    const Pages firstTwo = walk(visits, 3, 2);
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[0], (std::pair<int64_t, int64_t>{1, 9}));
    EXPECT_EQ(walk({{1, 4, false}, {2, 3, false}}, 1), Pages{});
    EXPECT_EQ(walk({}, 3), Pages{});
}

TEST(PrivateFolder, IsTheUsersAloneAndGoesWithWhatItHolds) {
    test::BrowserHome home;
    fs::path made;
    {
        const PrivateFolder folder;
        made = folder.path();
        EXPECT_EQ(made.parent_path(), home.runtime());
        struct stat status {};
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);

        const fs::path places = home.firefoxProfile(".mozilla/firefox", "p", "unmerged") / "places.sqlite";
        test::writeFile(places.string() + "-journal", "a journal");
        test::writeFile(places.string() + "-shm", "an index of the log");
        const Result<fs::path> copy = copyDatabase(places, made, nullptr);
        ASSERT_TRUE(copy.ok()) << copy.reason;
        EXPECT_EQ(test::namesIn(made),
                  (std::set<std::string>{"history.sqlite", "history.sqlite-wal", "history.sqlite-journal"}));
        for (const char* suffix : {"", "-wal", "-journal"}) {
            EXPECT_EQ(test::readFile(copy.value.string() + suffix), test::readFile(places.string() + suffix));
        }
        const Result<fs::path> missing = copyDatabase(places.parent_path() / "History", made, nullptr);
        EXPECT_FALSE(missing.ok());
        EXPECT_EQ(missing.reason, "there is no such file");
    }
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace
}  // namespace corvelle
