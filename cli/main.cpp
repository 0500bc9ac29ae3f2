// corvelle-cli: finds Flash movies on web pages and in the browser cache, from a terminal.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CacheCommand.h"
#include "cli/Command.h"
#include "cli/CopyCommand.h"
#include "cli/ScanCommand.h"

namespace corvelle::cli {
namespace {

const Command COMMANDS[] = {
    {"scan", "ADDRESS", "list the movies the web page at ADDRESS refers to, one URL per line", runScan, 1, 1},
    {"save", "ADDRESS FOLDER", "download every movie the page at ADDRESS refers to into FOLDER", runSave, 2,
     2},
    {"cache", "[--urls] [--verbose] [FOLDER]",
     "list the movies in the browser cache (or in FOLDER's subfolders): name, size, path", runCache, 0, 1,
     "--urls --verbose",
     "movies in Chromium's and Firefox's cache entries are listed too, named after their URLs\n"
     "--urls     add the URL a movie came from as a fourth column (empty for .swf files)\n"
     "--verbose  say on standard error why a cache entry that may hold a movie was skipped\n"},
    {"copy", "SOURCE DEST", "copy a cached movie (a .swf file or a listed cache entry) to DEST", runCopy, 2,
     2},
};

// Each line of a command's details, indented.
void printDetails(std::FILE* stream, std::string_view details, int indent) {
    while (!details.empty()) {
        const size_t end = details.find('\n');
        const std::string_view line = details.substr(0, end);
        std::fprintf(stream, "%*s%.*s\n", indent, "", static_cast<int>(line.size()), line.data());
        details = end == std::string_view::npos ? std::string_view() : details.substr(end + 1);
    }
}

void printUsage(std::FILE* stream) {
    std::fprintf(stream, "Usage: corvelle-cli COMMAND [ARGUMENTS]\n\nCommands:\n");
    for (const Command& command : COMMANDS) {
        const std::string head = std::string(command.name) + " " + std::string(command.synopsis);
        std::fprintf(stream, "  %-36s %.*s\n", head.c_str(), static_cast<int>(command.summary.size()),
                     command.summary.data());
        printDetails(stream, command.details, 39);
    }
    std::fprintf(stream, "  %-36s %s\n", "--help", "show this text");
}

bool isOption(const Command& command, std::string_view argument) {
    std::string_view options = command.options;
    while (!options.empty()) {
        const size_t space = options.find(' ');
        if (options.substr(0, space) == argument) {
            return true;
        }
        options = space == std::string_view::npos ? std::string_view() : options.substr(space + 1);
    }
    return false;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "corvelle-cli: %s\nTry 'corvelle-cli --help'.\n", message.c_str());
    return EXIT_USAGE;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        return usageError("no command given");
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return EXIT_OK;
    }
    for (const Command& command : COMMANDS) {
        if (command.name != name) {
            continue;
        }
        std::vector<std::string> arguments(argv + 2, argv + argc);
        size_t options = 0;
        for (const auto& argument : arguments) {
            if (argument == "--help" || argument == "-h") {
                std::printf("Usage: corvelle-cli %s %s\n%s\n", std::string(command.name).c_str(),
                            std::string(command.synopsis).c_str(), std::string(command.summary).c_str());
                printDetails(stdout, command.details, 2);
                return EXIT_OK;
            }
            if (isOption(command, argument)) {
                ++options;
            } else if (!command.options.empty() && argument.size() > 1 && argument[0] == '-') {
                return usageError("unknown option '" + argument + "' for " + std::string(command.name));
            }
        }
        const size_t count = arguments.size() - options;
        if (count < command.minArguments || count > command.maxArguments) {
            return usageError("usage: corvelle-cli " + std::string(command.name) + " " +
                              std::string(command.synopsis));
        }
        return command.run(arguments);
    }
    return usageError("unknown command '" + name + "'");
}

}  // namespace
}  // namespace corvelle::cli

int main(int argc, char** argv) {
    try {
        return corvelle::cli::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvelle-cli: %s\n", error.what());
        return corvelle::cli::EXIT_UNAVAILABLE;
    }
}
