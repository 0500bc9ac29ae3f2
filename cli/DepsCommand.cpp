/*
 * Lists the files a movie and the movies it loads name, one record each on standard output, with
 * reasons on standard error. The operand becomes a start URL, and folder is set only when it is a
 * path on disk. That one value then selects the fetcher and decides whether addresses are shown as
 * paths. The search calls back for each file, and the exit code is worked out once it has ended.
 */
#include "cli/DepsCommand.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "movie/DependencyFinder.h"
#include "movie/FileFetchers.h"
#include "movie/NameResolution.h"
#include "platform/Address.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"

namespace corvelle::cli {
namespace {

// A movie on disk is shown by its path, and so are the files of its folder; any other address as it is.
std::string shown(const std::string& address, const std::optional<std::filesystem::path>& folder) {
    // Without a folder nothing is converted; a file URL that leads outside the folder also stays a
    // URL.
    const std::optional<std::filesystem::path> path = folder ? pathOfFileUrl(address) : std::nullopt;
    return path && isInsideFolder(*path, *folder) ? path->string() : address;
}

}  // namespace

int runDeps(const Arguments& arguments) {
    const std::string& movie = arguments.operands[0];
    StartMovie start;
    start.base = arguments.value(BASE_OPTION.longName).value_or("");
    std::optional<std::filesystem::path> folder;
    std::error_code error;
    if (!isWebAddress(movie) && std::filesystem::exists(movie, error)) {
        // From /home/x, "a/../m.swf" becomes /home/x/m.swf and folder /home/x. The ".." is removed
        // by text alone, without following symbolic links.
        const std::filesystem::path path = std::filesystem::absolute(movie).lexically_normal();
        start.url = fileUrlOfPath(path);
        folder = path.parent_path();
    } else {
        start.url = wideToUtf8(NormalizeAddress(ansiToWide(movie)));
    }

    InterruptGuard guard;
    WebFetcher web({}, &interruptFlag());
    // Filled only for a movie on disk. It is built on web, which is declared first and so is
    // destroyed after it.
    std::optional<DiskFetcher> disk;
    if (folder) {
        disk.emplace(*folder, web);
    }
    RecordPrinter printer(recordFormat(arguments));
    bool allFound = true;
    FindOptions options;
    options.listStarts = false;
    options.cancel = &interruptFlag();
    options.onFile = [&](const NamedFile& file) {
        const std::string url = shown(file.address.url, folder);
        printer.print({url, statusName(file.status), shown(file.namedBy, folder), file.how});
        if (file.status != FileStatus::Found) {
            std::fprintf(stderr, "corvelle-cli: %s: %s: %s\n", url.c_str(), statusName(file.status),
                         file.reason.c_str());
        } else if (!file.readProblem.empty()) {
            std::fprintf(stderr, "corvelle-cli: %s: not all of the movie could be read: %s\n", url.c_str(),
                         file.readProblem.c_str());
        }
        // Only a missing file spoils the result; a skipped one gets its reason printed but still
        // allows EXIT_OK.
        allFound = allFound && file.status != FileStatus::Missing;
    };
    FileFetcher& fetcher = disk ? static_cast<FileFetcher&>(*disk) : web;
    const Result<FindReport> found = findMovieFiles({start}, fetcher, options);
    // Flushed before any return, so the records found before a cancel or a failure are still
    // written.
    const bool written = printer.flush();
    for (const std::string& line : found.value.leftOut) {
        std::fprintf(stderr, "corvelle-cli: %s\n", line.c_str());
    }
    if (found.outcome == Outcome::Cancelled) {
        return interruptedExitCode();
    }
    if (!found.ok()) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", shown(start.url, folder).c_str(),
                     found.reason.c_str());
        return EXIT_UNAVAILABLE;
    }
    // The whole conjunction is the condition: one missing file, a failed write or one line in
    // leftOut is enough for EXIT_PARTIAL.
    return allFound && written && found.value.leftOut.empty() ? EXIT_OK : EXIT_PARTIAL;
}

}  // namespace corvelle::cli
