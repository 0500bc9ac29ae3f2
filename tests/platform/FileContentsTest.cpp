#include <filesystem>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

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

class FileContentsTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

// The length is taken once, when the copy starts; a source that is shorter by the time it is read ends the
// copy where the source ends, with the bytes it still has.
TEST_F(FileContentsTest, ASourceThatBecameShorterEndsTheCopyEarly) {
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

TEST_F(FileContentsTest, AReadErrorNamesTheSource) {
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
