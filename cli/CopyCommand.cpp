#include "cli/CopyCommand.h"

#include <cstdio>

#include "cli/Command.h"
#include "pages/cachescan/CopyFlashFile.h"
#include "platform/FileError.h"
#include "platform/Text.h"

namespace corvelle::cli {

int runCopy(const std::vector<std::string>& arguments) {
    try {
        const Result<> copy = CopyFlashFile(arguments[0], arguments[1]);
        if (!copy.ok()) {
            std::fprintf(stderr, "corvelle-cli: %s\ncorvelle-cli: %s\n", wideToUtf8(copy.message).c_str(),
                         copy.reason.c_str());
            return EXIT_PARTIAL;
        }
    } catch (const FileError& error) {
        std::fprintf(stderr, "corvelle-cli: %s\n", error.what());
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
