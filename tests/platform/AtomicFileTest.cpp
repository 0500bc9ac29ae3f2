#include <filesystem>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

size_t filesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, CommitReplacesTheTargetWithTheWholeContents) {
    TempDir dir;
    writeFile(dir / "movie.swf", "old contents");
    {
        AtomicFile file(dir / "movie.swf");
        file.write("new ", 4);
        EXPECT_EQ(readFile(dir / "movie.swf"), "old contents") << "the target changed before commit";
        file.write("bytes", 5);
        file.commit();
    }
    EXPECT_EQ(readFile(dir / "movie.swf"), "new bytes");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedFileLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    writeFile(dir / "keep.swf", "precious");
    {
        AtomicFile file(dir / "keep.swf");
        file.write("partial", 7);
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
    }
    EXPECT_EQ(readFile(dir / "keep.swf"), "precious");
    EXPECT_EQ(filesIn(dir.path()), 1u);

    { AtomicFile file(dir / "new.swf"); }
    EXPECT_FALSE(fs::exists(dir / "new.swf"));
}

TEST(AtomicFile, MissingFolderIsAnErrorNamingTheTarget) {
    TempDir dir;
    try {
        AtomicFile file(dir / "missing" / "a.swf");
        FAIL() << "no error for a missing folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir / "missing" / "a.swf");
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos)
            << error.what();
    }
}

TEST(AtomicFile, FailedWriteRemovesTheTemporaryAndKeepsTheTarget) {
    TempDir dir;
    writeFile(dir / "big.swf", "old");
    bool thrown = false;
    try {
        const test::FileSizeLimit limit(1024);
        AtomicFile file(dir / "big.swf");
        const std::string chunk(4096, 'x');
        file.write(chunk.data(), chunk.size());
    } catch (const FileError& error) {
        thrown = true;
        EXPECT_NE(std::string(error.what()).find("big.swf"), std::string::npos);
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(readFile(dir / "big.swf"), "old");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, NewFileGetsTheUsualPermissions) {
    TempDir dir;
    const mode_t previous = ::umask(022);
    {
        AtomicFile file(dir / "a.swf");
        file.commit();
    }
    ::umask(previous);
    EXPECT_EQ(fs::status(dir / "a.swf").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                           fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace corvelle
