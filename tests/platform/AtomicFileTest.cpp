/*
 * Checks that AtomicFile puts a file in place whole or not at all. Bytes go to a temporary file in
 * the target's folder, and commit() makes them the target; destroying the object without a commit
 * removes the temporary file. The tests therefore look at two things after each outcome: the
 * target's contents and the number of entries left in the folder. Others cover error texts, file
 * modes under several umasks with threads at work, and the longest name a target may have.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Counts all entries, hidden ones included, so a forgotten temporary file shows up in the result.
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
    // One entry means that the temporary file is gone and the target alone remains.
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedFileLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    writeFile(dir / "keep.swf", "precious");
    {
        // The inner scope ends without commit(), so the destructor does the clean-up that is
        // checked below.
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
        // The error carries the path the caller asked for, not that of the temporary file, which
        // the caller does not know.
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
        // Declared before the file and so destroyed after it: the clean-up during unwinding still
        // runs under the limit. The chunk of 4096 bytes is four times what the limit lets through.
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

// The umask as the kernel holds it, read without changing it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            // The kernel writes the mask in octal, so "0022" must be read with base 8 to give 18;
            // stoul skips the white space before it.
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    // One round of the test below uses mask 0, which the returned 0 would match, so the failure
    // has to be recorded here.
    ADD_FAILURE() << "no Umask line in /proc/self/status";
    return 0;
}

// Files made on several threads at once get 0666 less the umask, and the umask itself never moves:
// another thread must never see it changed, not even for a moment.
TEST(AtomicFile, NewFilesGetTheUmaskAndLeaveItAloneOnEveryThread) {
    constexpr int THREADS = 4;
    constexpr int FILES_PER_THREAD = 300;
    // umask() can report the old mask only by setting a new one; the old one is put back at the
    // end of the test.
    const mode_t saved = ::umask(022);
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
        // The trace shows the mask in decimal: 022 appears as 18.
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        TempDir dir;
        std::atomic<int> running{THREADS};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            // The threads refer to dir and running, which live for one round, so they are joined
            // before the round ends.
            threads.emplace_back([&dir, &running, t] {
                for (int i = 0; i < FILES_PER_THREAD; ++i) {
                    AtomicFile file(dir / (std::to_string(t) + "-" + std::to_string(i) + ".swf"));
                    file.commit();
                }
                --running;
            });
        }
        std::set<mode_t> seen;
        // The umask belongs to the whole process, so this thread can watch for a change made by
        // any of the others while they create files.
        while (running > 0) {
            seen.insert(currentUmask());
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(seen, std::set<mode_t>{mask});
        EXPECT_EQ(currentUmask(), mask);
        std::map<mode_t, int> modes;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            ++modes[static_cast<mode_t>(entry.status().permissions())];
        }
        // A single map entry shows that all 1200 files have the same mode. For mask 027 it is 0666
        // & ~027, which is 0640.
        EXPECT_EQ(modes, (std::map<mode_t, int>{{0666 & ~mask, THREADS * FILES_PER_THREAD}}));
    }
    ::umask(saved);
}

// A target name as long as a folder entry may be still leaves room for the temporary file, whose name is
// short and of its own; one byte more is refused before anything is written.
TEST(AtomicFile, TargetNamesUpToTheFileSystemsLimitAreSaved) {
    TempDir dir;
    // 251 letters and the 4 bytes of ".swf" make 255 bytes, the longest name allowed for an entry.
    const std::string longest = std::string(251, 'n') + ".swf";
    {
        AtomicFile file(dir / longest);
        const std::string temporary = file.temporaryPath().filename().string();
        EXPECT_EQ(file.temporaryPath().parent_path(), dir.path());
        // The 10 bytes of ".corvelle-" and 11 more. The length does not depend on the target's
        // name, or a target of 255 bytes would leave no room for a prefix.
        EXPECT_EQ(temporary.size(), 21u) << temporary;
        EXPECT_EQ(temporary.rfind(".corvelle-", 0), 0u) << temporary;
        file.write("movie", 5);
        file.commit();
    }
    EXPECT_EQ(readFile(dir / longest), "movie");
    EXPECT_EQ(filesIn(dir.path()), 1u);

    try {
        AtomicFile file(dir / ("n" + longest));
        FAIL() << "no error for a name of 256 bytes";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir / ("n" + longest));
        EXPECT_EQ(error.reason(), "cannot create the file: File name too long");
    }
    // Still the file saved above; the refused name left nothing behind.
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace corvelle
