#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvelle::cli {

// Exit codes shared by every command.
constexpr int EXIT_OK = 0;
constexpr int EXIT_PARTIAL = 1;      // the command ran, but some of its work failed
constexpr int EXIT_UNAVAILABLE = 2;  // the source (page, cache folder) could not be reached
constexpr int EXIT_USAGE = 64;       // the command line itself is wrong

struct Command {
    std::string_view name;
    std::string_view synopsis;  // arguments, as shown in the usage text
    std::string_view summary;   // one line for --help
    int (*run)(const std::vector<std::string>& arguments);
    size_t minArguments;  // not counting the option
    size_t maxArguments;
    std::string_view option = {};  // the one option the command takes, if any; run finds it in arguments
    std::string_view optionSummary = {};
};

}  // namespace corvelle::cli
