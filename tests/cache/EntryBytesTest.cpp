/*
 * Compares ranges read through a file descriptor with bytes the test generated, for files sized
 * around the borders of the head and tail windows. Each answer must equal the same slice of the
 * contents or be refused. A folder's descriptor must count as unreadable.
 */
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cache/EntryBytes.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // 131 is odd, so the product alone repeats every 256 bytes; i / 256 shifts each block by
        // one. Byte 0 is 0 and byte 256 is 1, so a read from the wrong block shows.
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    }
    return bytes;
}

// Whatever the file's size, every range inside it reads as the file holds it, and none past its end.
TEST(FileEntryBytes, ReadsEveryRangeOfFilesAroundItsWindows) {
    constexpr size_t HEAD = FileEntryBytes::HEAD_WINDOW_SIZE;
    constexpr size_t TAIL = FileEntryBytes::TAIL_WINDOW_SIZE;
    test::TempDir dir;
    for (const size_t size : {size_t{0}, size_t{1}, HEAD - 1, HEAD, HEAD + 1, HEAD + TAIL - 1, HEAD + TAIL,
                              HEAD + TAIL + 1, 3 * HEAD + 7}) {
        SCOPED_TRACE(size);
        const std::string contents = pattern(size);
        test::writeFile(dir / "entry", contents);
        const int fd = ::open((dir / "entry").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        FileEntryBytes bytes(fd);
        EXPECT_TRUE(bytes.readable());
        EXPECT_EQ(bytes.head(), contents.substr(0, HEAD));
        EXPECT_EQ(bytes.size(), size);
        // For an empty file size - 1 wraps to the largest size_t, so even a read of no bytes there
        // must fail.
        for (const size_t offset :
             {size_t{0}, HEAD - 3, HEAD, size / 2, size - std::min(size, TAIL), size - 1, size}) {
            for (const size_t length : {size_t{0}, size_t{1}, size_t{6}, TAIL, size}) {
                const auto read = bytes.read(offset, length);
                if (offset <= size && length <= size - offset) {
                    ASSERT_TRUE(read) << offset << "+" << length;
                    EXPECT_EQ(*read, contents.substr(offset, length)) << offset << "+" << length;
                } else {
                    EXPECT_FALSE(read) << offset << "+" << length;
                }
            }
        }
        // Offset plus length wraps to 2, which a check of the sum alone would accept in files of 2
        // bytes or more.
        EXPECT_FALSE(bytes.read(UINT64_MAX - 2, 5));
        ::close(fd);
    }
}

TEST(FileEntryBytes, AFolderIsNotReadable) {
    test::TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(FileEntryBytes(fd).readable());
    ::close(fd);
}

}  // namespace
}  // namespace corvelle
