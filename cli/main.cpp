// corvelle-cli: finds Flash movies on web pages and in the browser cache, from a terminal.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CacheCommand.h"
#include "cli/Command.h"
#include "cli/CompleteSave.h"
#include "cli/CopyCommand.h"
#include "cli/DepsCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ScanCommand.h"
#include "corvelle/Version.h"

namespace corvelle::cli {
namespace {

// The options each command accepts. parseArguments refuses any other, and the help texts list them
// in the order given here. The copy command has no table: its entry below leaves the options out.
constexpr Option SCAN_OPTIONS[] = {NULL_OPTION, DEEP_OPTION};
constexpr Option SAVE_OPTIONS[] = {DEEP_OPTION, COMPLETE_OPTION};
constexpr Option DEPS_OPTIONS[] = {NULL_OPTION, BASE_OPTION};
constexpr Option CACHE_OPTIONS[] = {NULL_OPTION, URLS_OPTION, VERBOSE_OPTION};
constexpr Option HISTORY_OPTIONS[] = {NULL_OPTION};

// This table drives both dispatch and help, so a command added here is found by run and listed by
// printUsage. The two numbers in an entry are the fewest and the most operands: cache, with 0 and
// 1, may leave its folder out, while save, with 2 and 2, needs both of its operands.
const Command COMMANDS[] = {
    {"scan", "ADDRESS", "list the movies the web page at ADDRESS refers to, one URL per line", runScan, 1, 1,
     SCAN_OPTIONS},
    {"save", "ADDRESS FOLDER",
     "download every movie the page at ADDRESS refers to into FOLDER (or the movie, when ADDRESS is one)",
     runSave, 2, 2, SAVE_OPTIONS},
    {"deps", "MOVIE",
     "list every file MOVIE (an address or a .swf file) and the movies it loads name: URL, found, missing "
     "or skipped, the movie that names it, how",
     runDeps, 1, 1, DEPS_OPTIONS},
    {"cache", "[FOLDER]",
     "list the movies in the browser cache (or in FOLDER's subfolders), those in Chromium's and Firefox's "
     "cache entries too: name, size, path",
     runCache, 0, 1, CACHE_OPTIONS},
    {"copy", "SOURCE DEST",
     "copy a cached movie (a .swf file or a listed cache entry) to DEST, or into DEST when it is a folder",
     runCopy, 2, 2},
    {"history", "",
     "list the addresses the Web flash page offers: the registry file's, then those typed in Firefox and "
     "Chromium, newest first: address, when typed, where read",
     runHistory, 0, 0, HISTORY_OPTIONS},
};

// The closing part of the full help. The exit statuses, the 64 MiB limit and the option names are
// written out by hand, so a change to any of them in the code must be repeated here.
constexpr const char* DETAILS =
    "\n"
    "Lists are written one record per line, the fields of a record separated by a tab. In a field a\n"
    "backslash is written \\\\, a tab \\t, a newline \\n, a carriage return \\r, and any other control\n"
    "character as a backslash and three octal digits (\\033). With -z every field ends with a zero byte\n"
    "instead and is written as it is.\n"
    "\n"
    "--deep reads the page's scripts and attribute values too (swfobject, SWFObject, AC_FL_RunContent,\n"
    "player set-ups, flash variables, <base href>): the movies found there and not by the tags come\n"
    "after the others, each once. The page's code is never run.\n"
    "\n"
    "history reads the browsers' history databases (Firefox's places.sqlite, the History of Chromium and\n"
    "Chrome) from private copies that are removed at once; nothing of them is kept. To list the registry\n"
    "file's addresses alone, as the program then does too, set in ~/.config/corvelle/settings.ini:\n"
    "  [History]\n"
    "  ReadBrowsers=false\n"
    "\n"
    "deps reads the movie (and every movie it loads, to any depth, each once) for the files it names:\n"
    "other movies, XML, text, sounds, images, video, shared libraries. A record holds the file's URL (its\n"
    "path for a movie on disk, whose files are looked for beside it), found, missing or skipped, the\n"
    "movie that names it and how (ConstantPool, Push, GetURL, GetURL2, ImportAssets, DoABC, ...). Names\n"
    "resolve against --base (the page the movie plays on) or the movie's own address, and when missing\n"
    "there beside the movie; names that are not http or https are skipped, never fetched or read.\n"
    "\n"
    "save --complete saves the movies and every file found for them under FOLDER/content/<host>/<path>\n"
    "and writes FOLDER/manifest.json (source, saved, and for each file its url, path, size, sha256,\n"
    "type, named_by and how). A web archive capture (.../<timestamp>/<original URL>) is fetched raw, its\n"
    "files from the same archive at the same time, and laid out under the original host. save of a\n"
    "movie's own address saves that movie.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when some movie could not be saved or copied, a file a movie\n"
    "names is missing, or the list could not be written; 2 when the page, the movie or the cache folder\n"
    "could not be reached (or MOVIE is not a movie); 3 when the page is longer than 64 MiB, so that only\n"
    "the movies of its first 64 MiB were listed or saved; 64 when the command line is wrong; 73 when the\n"
    "folder to save into is not there or is not a folder; 128 + N when signal N stopped the command\n"
    "(130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), after removing the file it was writing.\n";

// Shared by the full help and the help of a single command, so that an option reads the same in
// both.
void printOptions(std::FILE* stream, const Command& command) {
    for (const Option& option : command.options) {
        // Four spaces take the place of "-z, " when there is no short form, so that the long names
        // line up: "-z, --null" above "    --deep".
        const std::string head =
            (option.shortName != 0 ? "-" + std::string(1, option.shortName) + ", " : "    ") + "--" +
            std::string(option.longName) +
            (option.valueName.empty() ? "" : " " + std::string(option.valueName));
        // The width of 24 is a minimum: a longer head pushes its help text to the right and is not
        // cut. The help is a string_view, which need not end with a zero byte, so its length is
        // passed along.
        std::fprintf(stream, "      %-24s %.*s\n", head.c_str(), static_cast<int>(option.help.size()),
                     option.help.data());
    }
}

void printUsage(std::FILE* stream) {
    std::fprintf(stream, "Usage: corvelle-cli COMMAND [OPTIONS] [ARGUMENTS]\n\nCommands:\n");
    for (const Command& command : COMMANDS) {
        const std::string head = std::string(command.name) + " " + std::string(command.synopsis);
        std::fprintf(stream, "  %-28s %.*s\n", head.c_str(), static_cast<int>(command.summary.size()),
                     command.summary.data());
        printOptions(stream, command);
    }
    std::fprintf(stream, "  %-28s %s\n", "--help", "show this text");
    // DETAILS begins with a newline, which makes the blank line between the command list and the
    // explanations.
    std::fprintf(stream, "  %-28s %s\n%s", "--version", "show the version", DETAILS);
}

void printCommandUsage(const Command& command) {
    // The temporary strings live until the end of this whole statement, so their c_str() pointers
    // stay valid while printf reads them. For copy, which has no options, the first line is
    // "Usage: corvelle-cli copy SOURCE DEST".
    std::printf("Usage: corvelle-cli %s%s %s\n%s\n", std::string(command.name).c_str(),
                command.options.empty() ? "" : " [OPTIONS]", std::string(command.synopsis).c_str(),
                std::string(command.summary).c_str());
    if (!command.options.empty()) {
        std::printf("\nOptions:\n");
        printOptions(stdout, command);
    }
}

// Writes to standard error, so that a script reading records from standard output does not take
// the message for one. It returns the status, which lets run report and leave in one statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "corvelle-cli: %s\nTry 'corvelle-cli --help'.\n", message.c_str());
    return EXIT_USAGE;
}

// Picks the command by the first argument, then looks for a request for help, parses the options
// and counts the operands, in that order. Only a command line that passes all of this reaches the
// command's function, whose result becomes the exit status.
int run(int argc, char** argv) {
    // Must come before argv[1] is read, which names no command when argc is below 2.
    if (argc < 2) {
        return usageError("no command given");
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return EXIT_OK;
    }
    if (name == "--version") {
        std::printf("corvelle-cli %s\n", CORVELLE_VERSION);
        return EXIT_OK;
    }
    for (const Command& command : COMMANDS) {
        if (command.name != name) {
            continue;
        }
        // Skips the program's and the command's names. With argc equal to 2 both ends are the same
        // and the list is empty.
        const std::vector<std::string> raw(argv + 2, argv + argc);
        // Done before parsing, so that "save --help" shows the help and does not complain about
        // missing operands. Whole arguments are compared: an h inside a group such as "-zh" is
        // left to parseArguments.
        for (const auto& argument : raw) {
            if (argument == "--help" || argument == "-h") {
                printCommandUsage(command);
                return EXIT_OK;
            }
        }
        const Result<Arguments> parsed = parseArguments(raw, command.options);
        if (!parsed.ok()) {
            return usageError(parsed.reason);
        }
        const Arguments& arguments = parsed.value;
        // The commands rely on this check: runSave reads operands[0] and operands[1] without
        // looking at the size. Options and their values are not counted, so "save --deep ADDRESS
        // FOLDER" has two operands.
        if (arguments.operands.size() < command.minOperands ||
            arguments.operands.size() > command.maxOperands) {
            return usageError("usage: corvelle-cli " + std::string(command.name) +
                              (command.options.empty() ? "" : " [OPTIONS]") + " " +
                              std::string(command.synopsis));
        }
        // The arguments are a reference into parsed, which lives until the command has returned.
        return command.run(arguments);
    }
    // Reached only when no table entry has exactly this name; upper and lower case differ, so
    // "Scan" ends here.
    return usageError("unknown command '" + name + "'");
}

}  // namespace
}  // namespace corvelle::cli

int main(int argc, char** argv) {
    // Catching here makes sure the stack is unwound, so destructors such as InterruptGuard's run
    // before the process ends. The status is the one runScan also gives for a page it could not
    // scan.
    try {
        return corvelle::cli::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvelle-cli: %s\n", error.what());
        return corvelle::cli::EXIT_UNAVAILABLE;
    }
}
