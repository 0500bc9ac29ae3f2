#include "cli/CopyCommand.h"

#include <cstdio>

#include "cli/Command.h"
#include "pages/cachescan/CopyFlashFile.h"
#include "platform/AppMessage.h"
#include "platform/FileError.h"
#include "platform/Text.h"

namespace corvelle::cli {

int runCopy(const std::vector<std::string>& arguments) {
    const AppMessageHandler previous = setAppMessageHandler([](std::u16string_view text) {
        std::fprintf(stderr, "corvelle-cli: %s\n", wideToUtf8(text).c_str());
    });
    int result = EXIT_OK;
    try {
        std::string reason;
        if (!CopyFlashFile(arguments[0], arguments[1], &reason)) {
            std::fprintf(stderr, "corvelle-cli: %s\n", reason.c_str());
            result = EXIT_PARTIAL;
        }
    } catch (const FileError& error) {
        std::fprintf(stderr, "corvelle-cli: %s\n", error.what());
        result = EXIT_PARTIAL;
    }
    setAppMessageHandler(previous);
    return result;
}

}  // namespace corvelle::cli
