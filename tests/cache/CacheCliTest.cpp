/*
 * Runs the built command line program as a child process and compares its exit status, standard
 * output and standard error, byte for byte, with what is expected. The fixture gives a test a
 * fresh temporary folder, and cli() points the program's configuration and cache homes into it, so
 * a test sets the scene by writing files there first. The table tests share that folder between
 * their cases and delete the configuration before a case that needs another registry. The
 * interrupted copy bypasses cli(), because it has to send a signal while the program is still
 * running.
 */
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// The header and the key line that a registry case starts from. It ends with a newline, so a case
// appends its value line directly, such as "Cache"="/some/folder".
const std::string SHELL_FOLDERS =
    "Windows Registry Editor Version 5.00\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n";

// The command line tool in a home of the test's own: its configuration and cache folders are in dir.
class CacheCli : public ::testing::Test {
protected:
    // The program's path goes first in argv, and the test's arguments follow it unchanged, so an
    // empty string reaches the program as an empty argument.
    test::ProcessResult cli(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{test::programPath("corvelle-cli")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runProcess(argv, {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                       "XDG_CACHE_HOME=" + (dir / "home-cache").string()});
    }
    void writeRegistry(const std::string& text) const {
        writeFile(dir / "config" / "corvelle" / "registry.reg", text);
    }

    test::TempDir dir;
};

// Folders come out in the reverse of the walk's order: X2, then X1, then C's own file. Two files
// must stay out of the output: top.swf, because it lies directly in the cache folder, and
// empty.swf, because it has no bytes. The byte \xe9 is not valid UTF-8 here and has to pass
// through unchanged.
TEST_F(CacheCli, PrintsTheRowsFromTheTop) {
    writeFile(dir / "cache" / "C" / "c.swf", "1");
    writeFile(dir / "cache" / "C" / "X1" / "x1.SWF", "12");
    writeFile(dir / "cache" / "C" / "X2" / "odd \xe9 name.swf", "123");
    writeFile(dir / "cache" / "C" / "X2" / "empty.swf", "");
    writeFile(dir / "cache" / "top.swf", "1");
    // The folder is named without a final slash, yet the printed paths have one between it and C,
    // so the program has to add it.
    const std::string root = (dir / "cache").string();
    const auto result = cli({"cache", root});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "odd \xe9 name.swf\t3\t" + root + "/C/X2/odd \xe9 name.swf\n" +  //
                              "x1.SWF\t2\t" + root + "/C/X1/x1.SWF\n" +                    //
                              "c.swf\t1\t" + root + "/C/c.swf\n");
    EXPECT_EQ(result.err, "");
}

// Names that hold what would break a record are escaped as ls and find escape them; with --null every
// field ends with a zero byte and is written as it is.
TEST_F(CacheCli, NamesThatWouldBreakARecordAreEscaped) {
    // Tab, newline, backslash, bell and delete need escaping; the space and the byte \xe9 do not.
    // Bell and delete have the values 7 and 127, which are 007 and 177 in the octal form expected
    // below.
    const std::string odd = "tab\there new\nline back\\slash bell\a del\x7f \xe9.swf";
    writeFile(dir / "cache" / "C" / odd, "12");
    const std::string root = (dir / "cache").string();
    const std::string escaped = "tab\\there new\\nline back\\\\slash bell\\007 del\\177 \xe9.swf";
    const auto lines = cli({"cache", root});
    EXPECT_EQ(lines.exitCode, 0) << lines.err;
    EXPECT_EQ(lines.out, escaped + "\t2\t" + root + "/C/" + escaped + "\n");
    for (const char* option : {"-z", "--null"}) {
        const auto raw = cli({"cache", option, root});
        EXPECT_EQ(raw.exitCode, 0) << raw.err;
        // The zero bytes are added as characters, since a literal "\0" would be appended as an
        // empty string. A record ends with the zero byte after its path, and no newline follows
        // it.
        EXPECT_EQ(raw.out, odd + '\0' + "2" + '\0' + root + "/C/" + odd + '\0') << option;
    }
}

// Without a folder argument the program looks in the registry file, and without that file it falls
// back to XDG_CACHE_HOME. The last case points the value at the configuration folder, which exists
// but holds no movie: that is an empty listing with exit status 0, not an error.
TEST_F(CacheCli, FindsTheCacheFolderThroughTheRegistry) {
    writeFile(dir / "home-cache" / "a" / "default.swf", "1");
    writeFile(dir / "elsewhere" / "b" / "moved.swf", "1");
    struct Case {
        const char* label;
        std::string registry;
        std::string out;
    };
    const Case cases[] = {
        {"no registry file", "", "default.swf\t1\t" + (dir / "home-cache").string() + "/a/default.swf\n"},
        {"a value of its own", SHELL_FOLDERS + "\"Cache\"=\"" + (dir / "elsewhere").string() + "\"\n",
         "moved.swf\t1\t" + (dir / "elsewhere").string() + "/b/moved.swf\n"},
        {"an empty cache", SHELL_FOLDERS + "\"Cache\"=\"" + (dir / "config").string() + "\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the registry file of the case before; otherwise a case without one would still see
        // the old value.
        fs::remove_all(dir / "config");
        if (!c.registry.empty()) {
            writeRegistry(c.registry);
        }
        const auto result = cli({"cache"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

// A missing registry file leads to the default folder, but a file that has the key without the
// value is an error. The malformed file breaks off on its second line, hence ":2:" in the message.
// An empty folder argument differs from no argument: it is refused with status 64 and is not
// looked up in the registry.
TEST_F(CacheCli, SaysWhyThereIsNoCacheToList) {
    struct Case {
        const char* label;
        std::string registry;
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::string missing = (dir / "missing").string();
    const Case cases[] = {
        {"a deleted value",
         SHELL_FOLDERS + "\"Cache\"=-\n",
         {"cache"},
         2,
         "corvelle-cli: cannot locate the cache folder: the registry value \"Cache\" of "
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders is "
         "missing\n"},
        {"a malformed registry file",
         "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n",
         {"cache"},
         2,
         "corvelle-cli: cannot locate the cache folder: " +
             (dir / "config" / "corvelle" / "registry.reg").string() +
             ":2: a key line must end with \"]\"\n"},
        {"a located folder that does not exist",
         SHELL_FOLDERS + "\"Cache\"=\"" + missing + "\"\n",
         {"cache"},
         2,
         "corvelle-cli: cannot read the cache folder " + missing + "/: No such file or directory\n"},
        {"a folder that does not exist",
         "",
         {"cache", missing},
         2,
         "corvelle-cli: cannot read the cache folder " + missing + "/: No such file or directory\n"},
        {"an empty folder name", "", {"cache", ""}, 64, "corvelle-cli: the folder name is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir / "config");
        if (!c.registry.empty()) {
            writeRegistry(c.registry);
        }
        const auto result = cli(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // A failure must leave standard output empty, so that a script reading the rows sees no
        // half record.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
    }
}

// The cases run in order in one folder, and "saved" collects their results. The long name has 251
// + 4 = 255 bytes, the usual limit for a folder entry, so a temporary name made by lengthening it
// would not fit.
TEST_F(CacheCli, CopiesOrSaysWhatFailed) {
    writeFile(dir / "movie.swf", "movie bytes");
    writeFile(dir / "saved" / "kept.swf", "kept");
    struct Case {
        const char* label;
        fs::path source;
        fs::path destination;
        int exitCode;
        std::string err;
    };
    // The folder has to exist beforehand, since that is what makes "into" a place to copy into and
    // not the new file's name.
    fs::create_directories(dir / "into");
    const Case cases[] = {
        {"a new file", dir / "movie.swf", dir / "saved" / "new.swf", 0, ""},
        // As cp does: into a folder, under the source's name.
        {"into a folder", dir / "movie.swf", dir / "into", 0, ""},
        {"into a folder named with a slash", dir / "movie.swf", (dir / "saved").string() + "/", 0, ""},
        {"over a file", dir / "movie.swf", dir / "saved" / "kept.swf", 0, ""},
        {"a name as long as a folder entry may be", dir / "movie.swf",
         dir / "saved" / (std::string(251, 'n') + ".swf"), 0, ""},
        {"missing source", dir / "gone.swf", dir / "saved" / "other.swf", 1,
         "corvelle-cli: read file can not open !\ncorvelle-cli: " + (dir / "gone.swf").string() +
             ": No such file or directory\n"},
        {"missing folder", dir / "movie.swf", dir / "nowhere" / "new.swf", 1,
         "corvelle-cli: create write file failure!\ncorvelle-cli: " + (dir / "nowhere" / "new.swf").string() +
             ": cannot create the file: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = cli({"copy", c.source.string(), c.destination.string()});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        if (c.exitCode == 0) {
            // A destination that is a folder receives the file under the source's name, so the
            // check has to look one level deeper. Comparing the whole contents also shows that the
            // 4 bytes of kept.swf were replaced.
            const bool folder = fs::is_directory(c.destination);
            EXPECT_EQ(readFile(folder ? c.destination / "movie.swf" : c.destination), "movie bytes");
        } else {
            EXPECT_FALSE(fs::exists(c.destination));
        }
    }
}

// Ctrl-C, a termination request and the terminal going away during a copy: it stops, its temporary file
// goes, and the exit status is 128 + the signal's number.
TEST_F(CacheCli, InterruptedCopyRemovesItsTemporaryFileAndExitsWith128PlusTheSignal) {
    // Large enough that the copy is still running when the signal comes; sparse, so it takes no room.
    fs::create_directories(dir / "cache");
    fs::create_directories(dir / "saved");
    { std::ofstream(dir / "cache" / "big.swf") << "FWS"; }
    // The stream above is a temporary and is closed by now, so its three bytes are in the file
    // before it is stretched to 8 GiB. The shift needs the wide type, as the result does not fit
    // in an int.
    fs::resize_file(dir / "cache" / "big.swf", uintmax_t{8} << 30);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        test::RunningProcess process({test::programPath("corvelle-cli"), "copy",
                                      (dir / "cache" / "big.swf").string(),
                                      (dir / "saved" / "big.swf").string()});
        // The signal may go out only after the temporary file appears; sent earlier, it could
        // arrive before the copy has begun.
        ASSERT_TRUE(test::waitForTemporaryFile(dir / "saved", 1)) << "the copy never started";
        process.signal(signal);
        const auto result = process.wait(std::chrono::seconds(60));
        // For example, SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. The program has to
        // end by itself with that status after tidying up.
        EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
        EXPECT_EQ(result.err,
                  "corvelle-cli: " + (dir / "saved" / "big.swf").string() + ": not copied: cancelled\n");
        // An empty folder shows that neither the temporary file nor a partial big.swf stayed
        // behind, and the next signal's wait needs that too.
        EXPECT_TRUE(fs::is_empty(dir / "saved"));
    }
}

}  // namespace
}  // namespace corvelle
