/*
 * Wraps the library function of the same name for the command line: it passes in the interrupt
 * flag, prints a line as each file is settled, and turns the outcome into an exit code. The
 * callback and the later loop share allSaved, which any loss sets to false.
 */
#include "cli/CompleteSave.h"

#include <cstdio>

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "movie/CompleteSet.h"
#include "movie/Manifest.h"

namespace corvelle::cli {

int saveCompleteSet(const std::string& address, const std::vector<StartMovie>& movies,
                    const std::filesystem::path& folder) {
    CompleteSetOptions options;
    options.find.cancel = &interruptFlag();
    bool allSaved = true;
    options.find.onFile = [&allSaved](const NamedFile& file) {
        const char* url = file.address.url.c_str();
        if (file.saved) {
            std::fprintf(stderr, "%s: %llu bytes, saved as %s\n", url,
                         static_cast<unsigned long long>(file.file.size), file.file.path.c_str());
        } else if (file.status == FileStatus::Skipped) {
            // A skipped file leaves allSaved as it is, as does a saved movie that could only be
            // partly read.
            std::fprintf(stderr, "%s: skipped: %s\n", url, file.reason.c_str());
        } else {
            std::fprintf(stderr, "%s: not saved: %s\n", url, file.reason.c_str());
            allSaved = false;
        }
        if (!file.readProblem.empty()) {
            std::fprintf(stderr, "%s: not all of the movie could be read: %s\n", url,
                         file.readProblem.c_str());
        }
    };
    const Result<CompleteSetReport> saved = corvelle::saveCompleteSet(address, movies, folder, options);
    // The report is read before the outcome is tested, so a cancelled or failed run also says what
    // was left out and whether the manifest was written.
    for (const std::string& line : saved.value.found.leftOut) {
        std::fprintf(stderr, "corvelle-cli: %s\n", line.c_str());
        allSaved = false;
    }
    if (saved.value.manifestWritten) {
        std::fprintf(stderr, "%s: written\n", (folder / MANIFEST_NAME).c_str());
    }
    if (saved.outcome == Outcome::Cancelled) {
        return interruptedExitCode();
    }
    if (!saved.ok()) {
        std::fprintf(stderr, "corvelle-cli: %s\n", saved.reason.c_str());
        return EXIT_PARTIAL;
    }
    return allSaved ? EXIT_OK : EXIT_PARTIAL;
}

}  // namespace corvelle::cli
