#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cache/CopyFlashFile.h"
#include "cache/MovieBytes.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/Text.h"
#include "tests/cache/CacheEntryBuilders.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::readFile;
using test::writeFile;

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    }
    return bytes;
}

class CopyFlashFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(CopyFlashFileTest, CopiesEveryByteAndReplacesWhatWasThere) {
    struct Case {
        const char* label;
        size_t size;
        bool destinationExists;
    };
    const Case cases[] = {
        {"zero-length source", 0, false},
        {"zero-length source over a file", 0, true},
        {"one byte", 1, false},
        {"several chunks and a rest", (size_t{3} << 20) + 4097, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir folder;
        const std::string contents = pattern(c.size);
        writeFile(folder / "cache" / "movie.swf", contents);
        fs::create_directories(folder / "saved");
        if (c.destinationExists) {
            writeFile(folder / "saved" / "copy.swf", "older and longer contents than the source has");
        }
        const Result<> copy = CopyFlashFile(folder / "cache" / "movie.swf", folder / "saved" / "copy.swf");
        EXPECT_TRUE(copy.ok()) << copy.reason;
        EXPECT_TRUE(copy.message.empty());
        EXPECT_EQ(readFile(folder / "saved" / "copy.swf"), contents);
        EXPECT_EQ(namesIn(folder / "saved"), std::set<std::string>{"copy.swf"});
    }
}

TEST_F(CopyFlashFileTest, CopyingAFileOntoItselfKeepsItWhole) {
    const std::string contents = pattern(10000);
    writeFile(dir / "movie.swf", contents);
    EXPECT_TRUE(CopyFlashFile(dir / "movie.swf", dir / "movie.swf").ok());
    EXPECT_EQ(readFile(dir / "movie.swf"), contents);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"movie.swf"});
}

TEST_F(CopyFlashFileTest, AFileThatCannotBeOpenedGivesItsMessageAndChangesNothing) {
    writeFile(dir / "movie.swf", "movie");
    writeFile(dir / "saved" / "existing.swf", "keep me");
    fs::create_directories(dir / "saved" / "folder.swf");
    ::mkfifo((dir / "pipe.swf").c_str(), 0600);
    struct Case {
        const char* label;
        fs::path source;
        fs::path destination;
        std::string message;
        std::string reason;
    };
    const Case cases[] = {
        {"missing source", dir / "gone.swf", dir / "saved" / "existing.swf", "read file can not open !",
         "gone.swf: No such file or directory"},
        {"source is a folder", dir / "saved", dir / "saved" / "existing.swf", "read file can not open !",
         "saved: not a regular file"},
        {"source is a pipe", dir / "pipe.swf", dir / "saved" / "existing.swf", "read file can not open !",
         "pipe.swf: not a regular file"},
        {"destination in a missing folder", dir / "movie.swf", dir / "missing" / "copy.swf",
         "create write file failure!", "copy.swf: cannot create the file: No such file or directory"},
        {"destination is a folder", dir / "movie.swf", dir / "saved" / "folder.swf",
         "create write file failure!", "folder.swf: is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Result<> copy = CopyFlashFile(c.source, c.destination);
        EXPECT_EQ(copy.outcome, Outcome::Failed);
        EXPECT_EQ(wideToUtf8(copy.message), c.message);
        EXPECT_NE(copy.reason.find(c.reason), std::string::npos) << copy.reason;
        EXPECT_EQ(readFile(dir / "saved" / "existing.swf"), "keep me");
        EXPECT_EQ(namesIn(dir / "saved"), (std::set<std::string>{"existing.swf", "folder.swf"}));
        EXPECT_FALSE(fs::exists(dir / "missing"));
    }
}

TEST_F(CopyFlashFileTest, AWriteErrorNamesTheFileAndLeavesTheOldContents) {
    writeFile(dir / "cache" / "movie.swf", pattern(256 * 1024));
    writeFile(dir / "saved" / "copy.swf", "old contents");
    std::string error;
    try {
        const test::FileSizeLimit limit(64 * 1024);
        CopyFlashFile(dir / "cache" / "movie.swf", dir / "saved" / "copy.swf");
    } catch (const FileError& failure) {
        error = failure.what();
    }
    EXPECT_NE(error.find("copy.swf: cannot write the file: File too large"), std::string::npos) << error;
    EXPECT_EQ(readFile(dir / "saved" / "copy.swf"), "old contents");
    EXPECT_EQ(namesIn(dir / "saved"), std::set<std::string>{"copy.swf"});
}

// A simple cache entry of a gzipped movie, in a folder where it is recognised.
class CopyCacheEntry : public CopyFlashFileTest {
protected:
    CopyCacheEntry() : movie(pattern(300000)) {
        movie.replace(0, 8, std::string("FWS\x0a\xe0\x93\x04\x00", 8));
        test::SimpleCacheParts parts;
        parts.body = test::gzipped(movie);
        parts.head = test::simpleCacheHead({"HTTP/1.1 200 OK", "Content-Encoding: gzip"});
        entryBytes = test::simpleCacheEntry(parts);
        writeFile(entry, entryBytes);
        writeFile(dir / "cache" / "index", "");
        writeFile(dir / "saved" / "copy.swf", "old contents");
    }

    std::string movie;
    std::string entryBytes;
    const fs::path entry = dir / "cache" / "0123456789abcdef_0";
    const fs::path destination = dir / "saved" / "copy.swf";
};

TEST_F(CopyCacheEntry, WritesTheDecodedMovieNotTheEntry) {
    EXPECT_TRUE(CopyFlashFile(entry, destination).ok());
    EXPECT_TRUE(readFile(destination) == movie);

    // Named like an entry but where no cache keeps one, the same file is a file like any other.
    fs::rename(dir / "cache" / "index", dir / "cache" / "not-the-index");
    EXPECT_TRUE(CopyFlashFile(entry, destination).ok());
    EXPECT_TRUE(readFile(destination) == entryBytes);
}

TEST_F(CopyCacheEntry, AnEntryWithoutAWholeMovieIsNotOpened) {
    test::SimpleCacheParts page;
    page.body = "<html></html>";
    writeFile(entry, test::simpleCacheEntry(page));
    Result<> copy = CopyFlashFile(entry, destination);
    EXPECT_EQ(copy.outcome, Outcome::Failed);
    EXPECT_EQ(wideToUtf8(copy.message), "read file can not open !");
    EXPECT_EQ(copy.reason, entry.string() + ": the cache entry holds no Flash movie");

    writeFile(entry, entryBytes.substr(0, entryBytes.size() / 2));
    copy = CopyFlashFile(entry, destination);
    EXPECT_EQ(copy.outcome, Outcome::Failed);
    EXPECT_EQ(wideToUtf8(copy.message), "read file can not open !");
    EXPECT_EQ(copy.reason, entry.string() + ": no end record at the end of the file");
    EXPECT_EQ(readFile(destination), "old contents");
}

// The entry is read through the descriptor opened first: once the file is removed, that is still the whole
// entry. One that the browser rewrites meanwhile gives no movie at all.
TEST_F(CopyCacheEntry, AnEntryChangedWhileCopiedLeavesTheDestinationAsItWas) {
    struct Case {
        const char* label;
        std::function<void()> change;
        const char* error;  // nullptr: the copy succeeds
    };
    const Case cases[] = {
        {"removed", [&] { fs::remove(entry); }, nullptr},
        {"grown", [&] { writeFile(entry, entryBytes + "more"); }, "the entry changed while it was read"},
        {"cut short", [&] { fs::resize_file(entry, entryBytes.size() / 2); },
         "the entry became shorter while it was read"},
        {"rewritten in place",
         [&] {
             std::string changed = entryBytes;
             changed[changed.size() / 3] = static_cast<char>(~changed[changed.size() / 3]);
             const int fd = ::open(entry.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
             ::close(fd);
         },
         "0123456789abcdef_0: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(entry, entryBytes);
        const Result<MovieBytes> source = MovieBytes::open(entry);
        ASSERT_TRUE(source.ok()) << source.reason;
        EXPECT_EQ(source.value.size(), movie.size());
        c.change();
        std::string error;
        {
            AtomicFile output(destination);
            try {
                source.value.copyTo(output);
                output.commit();
            } catch (const FileError& failure) {
                error = failure.what();
            }
        }
        if (c.error == nullptr) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(readFile(destination) == movie);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(readFile(destination), "old contents");
        }
        EXPECT_EQ(namesIn(dir / "saved"), std::set<std::string>{"copy.swf"});
        writeFile(destination, "old contents");
    }
}

TEST_F(CopyCacheEntry, ABodyThatFailsItsChecksumIsNotCopied) {
    test::SimpleCacheParts parts;
    parts.body = movie;
    std::string file = test::simpleCacheEntry(parts);
    file[24 + parts.key.size() + 1000] ^= 1;
    writeFile(entry, file);
    std::string error;
    try {
        CopyFlashFile(entry, destination);
    } catch (const FileError& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, entry.string() + ": the body does not match its checksum");
    EXPECT_EQ(readFile(destination), "old contents");
    EXPECT_EQ(namesIn(dir / "saved"), std::set<std::string>{"copy.swf"});
}

}  // namespace
}  // namespace corvelle
