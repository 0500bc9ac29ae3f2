#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "pages/cachescan/CopyFlashFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/Text.h"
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

// The length is taken once, when the copy starts; a source that is shorter by the time it is read ends the
// copy where the source ends, with the bytes it still has.
TEST_F(CopyFlashFileTest, ASourceThatBecameShorterEndsTheCopyEarly) {
    const std::string contents = pattern(100000);
    writeFile(dir / "movie.swf", contents);
    for (const off_t offset : {off_t{0}, off_t{4096}}) {
        SCOPED_TRACE(offset);
        const int source = ::open((dir / "movie.swf").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(source, 0);
        ::lseek(source, offset, SEEK_SET);
        {
            AtomicFile destination(dir / "copy.swf");
            EXPECT_EQ(copyFileContents(source, dir / "movie.swf", destination, 5 * contents.size()),
                      contents.size() - static_cast<size_t>(offset));
            destination.commit();
        }
        ::close(source);
        EXPECT_EQ(readFile(dir / "copy.swf"), contents.substr(static_cast<size_t>(offset)));
    }
}

TEST_F(CopyFlashFileTest, AReadErrorNamesTheSource) {
    // A descriptor open for writing only cannot be read: the copy fails on its first read.
    writeFile(dir / "movie.swf", "movie");
    const int source = ::open((dir / "movie.swf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    std::string error;
    {
        AtomicFile destination(dir / "copy.swf");
        try {
            copyFileContents(source, dir / "movie.swf", destination, 5);
        } catch (const FileError& failure) {
            error = failure.what();
        }
    }
    ::close(source);
    EXPECT_NE(error.find("movie.swf: cannot read the file: Bad file descriptor"), std::string::npos) << error;
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"movie.swf"});
}

}  // namespace
}  // namespace corvelle
