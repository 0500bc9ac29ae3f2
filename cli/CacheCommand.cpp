/*
 * Lists the movies of a cache folder on standard output, with messages on standard error. The
 * folder is the operand or else the located one; it is probed first, then walked, and each row
 * goes straight to the printer. The final flush decides between success and a failed write.
 */
#include "cli/CacheCommand.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "cache/CacheScanner.h"
#include "cli/Command.h"
#include "platform/FileError.h"

namespace corvelle::cli {
namespace {

// Returns the exit code so that a caller can report and leave in one statement.
int unavailable(const std::string& message) {
    std::fprintf(stderr, "corvelle-cli: %s\n", message.c_str());
    return EXIT_UNAVAILABLE;
}

}  // namespace

int runCache(const Arguments& parsed) {
    const std::vector<std::string>& arguments = parsed.operands;
    std::string folder;
    if (arguments.empty()) {
        Result<std::string> location = LocateCacheFolder();
        if (!location.ok()) {
            return unavailable("cannot locate the cache folder: " + location.reason);
        }
        folder = std::move(location.value);
    } else if (arguments[0].empty()) {
        std::fprintf(stderr, "corvelle-cli: the folder name is empty\n");
        return EXIT_USAGE;
    } else {
        // The same form the located folder takes: one separator appended, whatever the name ends with.
        folder = arguments[0] + '/';
    }
    // Opened only to learn whether it can be read as a folder: the walk below returns nothing that
    // is looked at here, so a missing folder would otherwise pass for an empty list. O_DIRECTORY
    // makes a plain file fail as well.
    const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0) {
        return unavailable("cannot read the cache folder " + folder + ": " + errnoText(errno));
    }
    ::close(probe);

    SkippedEntryReport report;
    if (parsed.has(VERBOSE_OPTION.longName)) {
        report = [](const std::string& path, const std::string& reason) {
            std::fprintf(stderr, "corvelle-cli: skipped %s: %s\n", path.c_str(), reason.c_str());
        };
    }
    // Each row is written as the walk gives it, in the list's order: the command holds no list.
    RecordPrinter printer(recordFormat(parsed));
    // With --urls each record has four fields, even when the URL is empty, so the columns stay the
    // same throughout a listing.
    const bool urls = parsed.has(URLS_OPTION.longName);
    VisitCacheFolder(
        folder,
        [&printer, urls](const FlashFileRow& row) {
            const std::string size = std::to_string(row.size);
            if (urls) {
                printer.print({row.name, size, row.path, row.url});
            } else {
                printer.print({row.name, size, row.path});
            }
        },
        report);
    if (!printer.flush()) {
        std::fprintf(stderr, "corvelle-cli: cannot write the list: %s\n", errnoText(errno).c_str());
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
