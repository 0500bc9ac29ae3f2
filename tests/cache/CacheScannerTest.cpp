/*
 * Builds small cache folders on disk, walks them and compares the resulting rows, including their
 * order. Most tests go through scan(), which runs both the walk that fills a list and the walk
 * that hands rows to a callback, requires equal results, and shortens the rows to text for
 * comparison. The order under test has two levels: folders appear in the reverse of the walk's
 * order, while the files within a folder follow the byte order of their names. Other tests call
 * one walk directly, to see URLs, reports of damaged entries or the exact path text.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache/CacheScanner.h"
#include "cache/FlashFileRows.h"
#include "tests/cache/CacheEntryBuilders.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileOpenings.h"
#include "tests/support/RootRights.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

// One row as "name|size|path", with the cache folder's path replaced by "~".
using Rows = std::vector<std::string>;

// Expects cacheFolder to end with a slash, as its callers pass it: with "/t/cache/" the path
// "/t/cache/a/m.swf" becomes "~/a/m.swf". The URL column is left out.
Rows describe(const FlashFileRows& list, const std::string& cacheFolder) {
    Rows rows;
    list.forEachRow([&](const FlashFileRows::Row& row) {
        std::string path = row[2];
        // Matches at position 0 only. A path outside the folder stays whole and so shows up as a
        // difference in the comparison.
        if (path.rfind(cacheFolder, 0) == 0) {
            path = "~/" + path.substr(cacheFolder.size());
        }
        rows.push_back(row[0] + "|" + row[1] + "|" + path);
    });
    return rows;
}

// The rows of the walk, which the walk that hands them on in the list's order must give alike.
Rows scan(const std::string& cacheFolder) {
    FlashFileRows list;
    ScanCacheFolder(cacheFolder, list);
    FlashFileRows visited;
    VisitCacheFolder(cacheFolder, [&visited](const FlashFileRow& row) {
        // Inserting at the current row count appends, so visited keeps the order in which the
        // callback was given the rows. Inserting at the top would turn that order round.
        const int index = static_cast<int>(visited.rowCount());
        visited.insertRow(index);
        visited.setRowText(index, 0, row.name);
        visited.setRowText(index, 1, std::to_string(row.size));
        visited.setRowText(index, 2, row.path);
        visited.setRowText(index, FLASH_FILE_URL_COLUMN, row.url);
    });
    // Compares the rows before they are shortened, so a difference in the URL counts too, although
    // describe() does not show it.
    EXPECT_EQ(visited.rows(), list.rows());
    return describe(list, cacheFolder);
}

// at is a path below the cache folder; target is stored in the link as written and is resolved
// from the folder that holds the link. So "a/up" with the target ".." leads back to the cache
// folder.
struct Link {
    const char* at;
    const char* target;
};

struct ScanCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // path below the cache folder, contents
    std::vector<std::string> folders;                        // empty folders
    std::vector<Link> links;
    Rows rows;
};

class CacheScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CacheScan, ListsTheMoviesOfTheSubfolders) {
    const ScanCase& c = GetParam();
    test::TempDir dir;
    const fs::path cache = dir / "cache";
    // Made explicitly, because a case without files would otherwise test a missing folder instead
    // of an empty one.
    fs::create_directories(cache);
    for (const auto& [path, contents] : c.files) {
        test::writeFile(cache / path, contents);
    }
    for (const std::string& folder : c.folders) {
        fs::create_directories(cache / folder);
    }
    // Links come last, since a link such as "a/up" needs its folder "a", which the files have
    // brought into being by now.
    for (const Link& link : c.links) {
        fs::create_symlink(link.target, cache / link.at);
    }
    // The final slash is needed: the walk uses the path as given, and describe() cuts off exactly
    // this prefix.
    EXPECT_EQ(scan(cache.string() + "/"), c.rows);
}

// Rows are listed from top to bottom. Byte order puts "." (2E) before "U" (55) and "U" before "m"
// (6D), which gives ".swf", "UPPER.SWF", "mixed.sWf". Among folders the later name comes first, so
// b/intro.swf stands above a/intro.swf, and "ok" above "my folder" above "caf\xe9". In the links
// case, following "root" would walk the whole file system, and following "a/self" would not come
// to an end by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheScan,
    ::testing::Values(
        ScanCase{"empty cache folder", {}, {}, {}, {}},
        ScanCase{"movies directly in the cache folder are not listed",
                 {{"top.swf", "x"}, {"TOP2.SWF", "xy"}},
                 {"empty"},
                 {},
                 {}},
        ScanCase{
            "zero and one byte", {{"a/zero.swf", ""}, {"a/one.swf", "1"}}, {}, {}, {"one.swf|1|~/a/one.swf"}},
        ScanCase{"the extension in any case, and nothing else",
                 {{"a/UPPER.SWF", "12"},
                  {"a/mixed.sWf", "123"},
                  {"a/.swf", "1"},
                  {"a/movie.swf.part", "1"},
                  {"a/movieswf", "1"},
                  {"a/movie.swfx", "1"},
                  {"a/movie.fla", "1"}},
                 {},
                 {},
                 {".swf|1|~/a/.swf", "UPPER.SWF|2|~/a/UPPER.SWF", "mixed.sWf|3|~/a/mixed.sWf"}},
        ScanCase{"a folder named like a movie is walked, not listed",
                 {{"game.swf/inner.swf", "abc"}},
                 {"a/empty.swf"},
                 {},
                 {"inner.swf|3|~/game.swf/inner.swf"}},
        ScanCase{"the same name in two folders",
                 {{"a/intro.swf", "1"}, {"b/intro.swf", "22"}},
                 {},
                 {},
                 {"intro.swf|2|~/b/intro.swf", "intro.swf|1|~/a/intro.swf"}},
        // C holds X1, X2, X3: X3's movies come first, then X2's, X1's, then C's own. Y lies in X1, so it is
        // visited after X1 and listed above it; within a folder, rows follow the names' byte order.
        ScanCase{"folders in the reverse of the walk's order",
                 {{"C/c2.swf", "1"},
                  {"C/C1.swf", "1"},
                  {"C/X1/x1.swf", "1"},
                  {"C/X1/Y/y.swf", "1"},
                  {"C/X2/x2.swf", "1"},
                  {"C/X3/b.swf", "1"},
                  {"C/X3/a.swf", "1"}},
                 {},
                 {},
                 {"a.swf|1|~/C/X3/a.swf", "b.swf|1|~/C/X3/b.swf", "x2.swf|1|~/C/X2/x2.swf",
                  "y.swf|1|~/C/X1/Y/y.swf", "x1.swf|1|~/C/X1/x1.swf", "C1.swf|1|~/C/C1.swf",
                  "c2.swf|1|~/C/c2.swf"}},
        ScanCase{"the last entry of a folder is walked",
                 {{"a/zzz/last.swf", "1"}},
                 {},
                 {},
                 {"last.swf|1|~/a/zzz/last.swf"}},
        ScanCase{
            "names with spaces and bytes that are not UTF-8",
            {{"my folder/a movie.swf", "1"}, {"caf\xe9/\xff\xfe.swf", "12"}, {"ok/caf\xc3\xa9.swf", "123"}},
            {},
            {},
            {"caf\xc3\xa9.swf|3|~/ok/caf\xc3\xa9.swf", "a movie.swf|1|~/my folder/a movie.swf",
             "\xff\xfe.swf|2|~/caf\xe9/\xff\xfe.swf"}},
        // Links are not followed: the loops end, and neither a linked folder nor a linked file is listed.
        ScanCase{"links to folders and files",
                 {{"a/real.swf", "1"}, {"outside.swf", "12"}},
                 {},
                 {{"a/up", ".."},
                  {"a/self", "."},
                  {"root", "/"},
                  {"a/linked.swf", "../outside.swf"},
                  {"a/folder.swf", "."},
                  {"a/dangling.swf", "missing"}},
                 {"real.swf|1|~/a/real.swf"}}),
    test::LabelName());

// The length is 5 * 2^30 + 1 = 5368709121. Kept in 32 bits it would come out as 1073741825, so the
// row shows whether the full width survives from the file system to the text.
TEST(CacheScanner, AFileOver4GiBShowsItsWholeLength) {
    test::TempDir dir;
    const fs::path movie = dir / "cache" / "big" / "huge.swf";
    test::writeFile(movie, "");
    fs::resize_file(movie, (uint64_t{5} << 30) + 1);  // sparse: no disk space is used
    EXPECT_EQ(scan((dir / "cache").string() + "/"), (Rows{"huge.swf|5368709121|~/big/huge.swf"}));
}

// Each folder is read once, for its movies and its subfolders together, whichever walk reads it.
TEST(CacheScanner, ReadsEachFolderOnce) {
    test::TempDir dir;
    const fs::path cache = dir / "cache";
    for (const char* file :
         {"C/c.swf", "C/X1/x1.swf", "C/X1/Y/y.swf", "C/X2/x2.swf", "C/X3/x3.swf", "D/d.swf"}) {
        test::writeFile(cache / file, "1");
    }
    // The watches start after the files are written, so that making the tree does not add to the
    // counts.
    const test::FileOpenings top(cache);
    const test::FileOpenings inC(cache / "C");
    // Without working watches the counts would say nothing about the walks, so the test stops
    // here.
    ASSERT_TRUE(top.watching() && inC.watching());
    using Openings = std::map<std::string, int>;
    EXPECT_EQ(scan(cache.string() + "/").size(), 6u);  // both walks
    // scan() walks twice, so a count of 2 means one reading per walk; a separate pass for movies
    // and for subfolders would give 4. The maps must match exactly, so a count for another name,
    // such as c.swf in C, would fail as well.
    EXPECT_EQ(top.counts(), (Openings{{"C", 2}, {"D", 2}}));
    EXPECT_EQ(inC.counts(), (Openings{{"X1", 2}, {"X2", 2}, {"X3", 2}}));
}

TEST(CacheScanner, TheFolderPathIsUsedAsGiven) {
    test::TempDir dir;
    test::writeFile(dir / "cache" / "a" / "m.swf", "1");
    // The doubled slash has to reappear in the row, which shows that the path is extended as text
    // and not normalised. The row is read directly, since describe() would cut the prefix off.
    const std::string doubled = (dir / "cache").string() + "//";
    FlashFileRows list;
    ScanCacheFolder(doubled, list);
    ASSERT_EQ(list.rowCount(), 1u);
    EXPECT_EQ(list.rows()[0][2], doubled + "a/m.swf");
}

// Links below the cache folder are not followed, but the folder named by the caller is, even when
// it is a link. The rows keep the link's path and not that of "real".
TEST(CacheScanner, TheCacheFolderItselfMayBeALink) {
    test::TempDir dir;
    test::writeFile(dir / "real" / "a" / "m.swf", "1");
    fs::create_directory_symlink(dir / "real", dir / "cache");
    EXPECT_EQ(scan((dir / "cache").string() + "/"), (Rows{"m.swf|1|~/a/m.swf"}));
}

// Neither a path that does not exist nor one that names a plain file is an error for the walk;
// both give an empty list.
TEST(CacheScanner, AMissingCacheFolderListsNothing) {
    test::TempDir dir;
    EXPECT_TRUE(scan((dir / "missing").string() + "/").empty());
    test::writeFile(dir / "file", "1");
    EXPECT_TRUE(scan((dir / "file").string() + "/").empty());
}

// The second call places its block at the top but keeps b before c inside it. Filling the list
// this way, folder by folder, is what turns the walk's order round.
TEST(CacheScanner, ListFlashFilesPutsItsRowsAboveTheRowsThere) {
    test::TempDir dir;
    test::writeFile(dir / "one" / "a.swf", "1");
    test::writeFile(dir / "two" / "b.swf", "1");
    test::writeFile(dir / "two" / "c.swf", "1");
    FlashFileRows list;
    ListFlashFiles((dir / "one").string() + "/", list);
    ListFlashFiles((dir / "two").string() + "/", list);
    EXPECT_EQ(describe(list, dir.path().string() + "/"),
              (Rows{"b.swf|1|~/two/b.swf", "c.swf|1|~/two/c.swf", "a.swf|1|~/one/a.swf"}));
}

// A folder's block holds its ".swf" files first, then the movies of its cache entries, each part in byte
// order of the file names; the blocks stay in the reverse of the walk's order. Entries count only in their
// places, and links to them are not followed.
TEST(CacheScanner, CachedMoviesJoinTheirFoldersBlockBelowItsSwfFiles) {
    test::TempDir dir;
    const fs::path cache = dir / "cache";
    // The movie's URL is the last part of the key, after the final space; the two addresses before
    // it must not be taken for it.
    auto simple = [](const std::string& url, const std::string& body) {
        test::SimpleCacheParts parts;
        parts.key = "1/0/_dk_https://a.com https://a.com " + url;
        parts.body = body;
        return test::simpleCacheEntry(parts);
    };
    // Here the URL follows the colon that ends the key's leading part.
    auto cache2 = [](const std::string& url, const std::string& body) {
        test::Cache2Parts parts;
        parts.key = "a,:" + url;
        parts.body = body;
        return test::cache2Entry(parts);
    };
    const std::string movie = test::fwsMovie(300);
    const std::string hex40 = "00000000000000000000000000000000000000AA";
    test::writeFile(cache / "A" / "x.swf", "1");
    // The index file, though empty, marks A as a place for simple cache entries. C has no such
    // file, so its entry is left out even though it holds a movie.
    test::writeFile(cache / "A" / "index", "");
    // This entry is well formed, but its body is not a movie, so it must not give a row.
    test::writeFile(cache / "A" / "00000000000000ff_0", simple("https://a.com/page.html", "<html>"));
    // The row's name is the last part of the URL's path without the query, first.swf, while the
    // URL column keeps the query. The next entry's URL has no file name, so its row is named after
    // the host, a.com.swf.
    test::writeFile(cache / "A" / "0000000000000001_0", simple("https://a.com/games/first.swf?x=1", movie));
    test::writeFile(cache / "A" / "0000000000000002_0", simple("https://a.com/", movie));
    test::writeFile(cache / "A" / "sub" / "y.swf", "12");
    test::writeFile(cache / "B" / "cache2" / "entries" / hex40, cache2("http://b.com/second.swf", movie));
    test::writeFile(cache / "B" / "cache2" / "entries" / "z.swf", "123");
    test::writeFile(cache / "C" / "0000000000000003_0", simple("https://a.com/noindex.swf", movie));
    // A valid entry with a valid movie, but in "doomed" and not in "entries", so its place alone
    // keeps it out.
    test::writeFile(cache / "D" / "cache2" / "doomed" / hex40, cache2("http://b.com/doomed.swf", movie));
    fs::create_symlink(cache / "A" / "0000000000000001_0", cache / "A" / "0000000000000004_0");

    FlashFileRows list;
    ScanCacheFolder(cache.string() + "/", list);
    Rows rows;
    list.forEachRow([&](const FlashFileRows::Row& row) {
        // The prefix is cut without its slash, so the paths begin with "/". The last column is the
        // URL, which stays empty for plain ".swf" files.
        rows.push_back(row[0] + "|" + row[1] + "|" + row[2].substr(cache.string().size()) + "|" + row[3]);
    });
    EXPECT_EQ(rows, (Rows{"z.swf|3|/B/cache2/entries/z.swf|",
                          "second.swf|300|/B/cache2/entries/" + hex40 + "|http://b.com/second.swf",
                          "y.swf|2|/A/sub/y.swf|", "x.swf|1|/A/x.swf|",
                          "first.swf|300|/A/0000000000000001_0|https://a.com/games/first.swf?x=1",
                          "a.com.swf|300|/A/0000000000000002_0|https://a.com/"}));
}

// A folder with many entries has them checked on several threads; rows and reports still follow the names.
TEST(CacheScanner, ManyEntriesKeepTheirNamesOrder) {
    test::TempDir dir;
    const fs::path folder = dir / "cache" / "Cache_Data";
    test::writeFile(folder / "index", "");
    Rows expectedRows;
    std::vector<std::string> expectedReports;
    for (int i = 0; i < 500; ++i) {
        char name[32];
        // Sixteen digits with leading zeros make the names' byte order equal to the order of the
        // numbers: i = 1 gives 0000000000001eef_0. The largest product, 499 * 7919 = 3951581, fits
        // in an int.
        std::snprintf(name, sizeof name, "%016x_0", i * 7919);
        test::SimpleCacheParts parts;
        parts.key = "https://a.com/m" + std::to_string(i) + ".swf";
        // The movie's size depends on i, so a row that was paired with the wrong entry would show
        // a wrong size.
        parts.body = i % 3 == 0 ? test::fwsMovie(100 + static_cast<size_t>(i)) : "<html>";
        std::string file = test::simpleCacheEntry(parts);
        // One byte less cuts the entry's final record short. Damage is reported whether or not the
        // body is a movie, so i = 21, a multiple of both 3 and 7, belongs to the reports and not
        // to the rows. Of the 500 entries, 72 are reported and 143 are listed.
        if (i % 7 == 0) {
            file.resize(file.size() - 1);
            expectedReports.push_back(name);
        } else if (i % 3 == 0) {
            expectedRows.push_back(std::string(name) + "|m" + std::to_string(i) + ".swf|" +
                                   std::to_string(100 + i));
        }
        test::writeFile(folder / name, file);
    }
    std::sort(expectedRows.begin(), expectedRows.end());
    std::sort(expectedReports.begin(), expectedReports.end());

    FlashFileRows list;
    std::vector<std::string> reports;
    ScanCacheFolder((dir / "cache").string() + "/", list,
                    [&reports](const std::string& path, const std::string&) {
                        // Reports are kept in the order they arrive and are not sorted before the
                        // comparison, so the order of the calls is tested too.
                        reports.push_back(fs::path(path).filename().string());
                    });
    Rows rows;
    list.forEachRow([&](const FlashFileRows::Row& row) {
        // The entry's file name is put first because the expected rows are sorted by it.
        rows.push_back(fs::path(row[2]).filename().string() + "|" + row[0] + "|" + row[1]);
    });
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(reports, expectedReports);
}

TEST(CacheScanner, AFolderThatCannotBeReadAddsNothingAndTheWalkGoesOn) {
    test::TempDir dir;
    const fs::path cache = dir / "cache";
    test::writeFile(cache / "a" / "first.swf", "1");
    test::writeFile(cache / "b" / "hidden.swf", "1");
    test::writeFile(cache / "b" / "below" / "deep.swf", "1");
    test::writeFile(cache / "c" / "last.swf", "1");
    test::writeFile(cache / "d" / "nosearch" / "seen.swf", "1");
    // Sets known permissions on the whole tree, whatever the umask was, so that the changes below
    // are the only obstacles. The iterator does not return the starting folder itself, hence the
    // separate call after the loop.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    fs::permissions(dir.path(), fs::perms(0755));
    // Has to come after the loop, which would otherwise set the folder back to 0755 or fail to
    // enter it.
    fs::permissions(cache / "b", fs::perms::none);
    // A folder that can be listed but not entered: its names are seen, its files' lengths are not.
    fs::permissions(cache / "d" / "nosearch", fs::perms(0444));

    // Root can read folders whatever their permission bits say, so the walk has to run without
    // those rights for the bits to matter. The rows are joined into one string, which is what the
    // function hands back.
    const auto rows = test::runWithoutRootRights([&cache] {
        std::string out;
        for (const std::string& row : scan(cache.string() + "/")) {
            out += row + "\n";
        }
        return out;
    });
    // An empty result means that the walk did not run, which says nothing about the scanner, so
    // the test is skipped and not failed.
    if (!rows) {
        GTEST_SKIP() << "the walk could not run without root's rights";
    }
    // The movies of c and a remain although b lies between them in the walk. seen.swf is missing
    // because a file whose length cannot be read gives no row.
    EXPECT_EQ(*rows, "last.swf|1|~/c/last.swf\nfirst.swf|1|~/a/first.swf\n");
}

}  // namespace
}  // namespace corvelle
