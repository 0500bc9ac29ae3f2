// corvelle-cli: finds Flash movies on web pages and in the browser cache, from a terminal.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CacheCommand.h"
#include "cli/Command.h"
#include "cli/CopyCommand.h"
#include "cli/ScanCommand.h"

namespace corvelle::cli {
namespace {

constexpr std::string_view DEEP_SUMMARY =
    "read the page's scripts and attribute values too (swfobject, SWFObject,\n"
    "AC_FL_RunContent, player set-ups, flash variables, <base href>): the movies\n"
    "found there and not by the tags come after the others, each once";

const Command COMMANDS[] = {
    {"scan", "ADDRESS", "list the movies the web page at ADDRESS refers to, one URL per line", runScan, 1, 1,
     DEEP_OPTION, DEEP_SUMMARY},
    {"save", "ADDRESS FOLDER", "download every movie the page at ADDRESS refers to into FOLDER", runSave, 2,
     2, DEEP_OPTION, DEEP_SUMMARY},
    {"cache", "[FOLDER]",
     "list the movies in the browser cache (or in FOLDER's subfolders): name, size, path", runCache, 0, 1},
    {"copy", "SOURCE DEST", "copy a cached movie to DEST", runCopy, 2, 2},
};

void printOption(std::FILE* stream, const Command& command) {
    std::string_view head = command.option;
    std::string_view rest = command.optionSummary;
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        std::fprintf(stream, "  %-28.*s %.*s\n", static_cast<int>(head.size()), head.data(),
                     static_cast<int>(line.size()), line.data());
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        head = {};
    }
}

void printUsage(std::FILE* stream) {
    std::fprintf(stream, "Usage: corvelle-cli COMMAND [ARGUMENTS]\n\nCommands:\n");
    for (const Command& command : COMMANDS) {
        const std::string head = std::string(command.name) + " " + std::string(command.synopsis);
        std::fprintf(stream, "  %-28s %.*s\n", head.c_str(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(stream, "  %-28s %s\n", "--help", "show this text");
    std::fprintf(stream, "\nOptions of scan and save:\n");
    printOption(stream, COMMANDS[0]);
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
                const std::string option =
                    command.option.empty() ? "" : "[" + std::string(command.option) + "] ";
                std::printf("Usage: corvelle-cli %s %s%s\n%s\n", std::string(command.name).c_str(),
                            option.c_str(), std::string(command.synopsis).c_str(),
                            std::string(command.summary).c_str());
                if (!command.option.empty()) {
                    printOption(stdout, command);
                }
                return EXIT_OK;
            }
            if (argument.starts_with("--")) {
                if (argument != command.option) {
                    return usageError("unknown option '" + argument + "' for " + std::string(command.name));
                }
                ++options;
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
