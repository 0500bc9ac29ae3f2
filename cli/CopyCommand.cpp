/*
 * Copies one movie to a file or into a folder and maps the result to an exit code. Failure can
 * arrive in two ways, as a failed Result or as a FileError, and both end as EXIT_PARTIAL.
 */
#include "cli/CopyCommand.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cache/CopyFlashFile.h"
#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "platform/FileError.h"
#include "platform/Text.h"

namespace corvelle::cli {

int runCopy(const Arguments& arguments) {
    // Both operands are indexed untested, so the caller must supply two.
    const std::filesystem::path source = arguments.operands[0];
    const std::string& target = arguments.operands[1];
    std::filesystem::path destination = target;
    // As cp does: a folder, or a name ending in "/", takes the copy under the source's name.
    std::error_code error;
    // With source "a/m.swf", the target "out/" becomes "out/m.swf" even if no such folder exists.
    // The error code overload keeps a failed lookup from throwing; it counts as no folder.
    if (target.ends_with('/') || std::filesystem::is_directory(destination, error)) {
        destination /= source.filename();
    }
    InterruptGuard guard;
    try {
        const Result<> copy = CopyFlashFile(source, destination, &interruptFlag());
        if (copy.outcome == Outcome::Cancelled) {
            std::fprintf(stderr, "corvelle-cli: %s: not copied: cancelled\n", destination.c_str());
            return interruptedExitCode();
        }
        if (!copy.ok()) {
            std::fprintf(stderr, "corvelle-cli: %s\ncorvelle-cli: %s\n", wideToUtf8(copy.message).c_str(),
                         copy.reason.c_str());
            return EXIT_PARTIAL;
        }
    } catch (const FileError& failure) {
        std::fprintf(stderr, "corvelle-cli: %s\n", failure.what());
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
