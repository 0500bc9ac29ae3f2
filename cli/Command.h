#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/Records.h"

namespace corvelle::cli {

// Exit codes shared by every command; a command stopped by a signal ends with 128 + its number.
constexpr int EXIT_OK = 0;
constexpr int EXIT_PARTIAL = 1;      // the command ran, but some of its work failed
constexpr int EXIT_UNAVAILABLE = 2;  // the source (page, cache folder) could not be reached
constexpr int EXIT_PAGE_CUT = 3;     // the page is longer than a scan reads: only its beginning was scanned
constexpr int EXIT_USAGE = 64;       // the command line itself is wrong
constexpr int EXIT_CANTCREAT = 73;   // the place to write to cannot be used (a folder that is not there)

// Options more than one command takes.
inline constexpr Option NULL_OPTION{'z', "null", "end every field with a zero byte, and write it as it is"};

// The record format the options given ask for.
inline RecordFormat recordFormat(const Arguments& arguments) {
    return arguments.has(NULL_OPTION.longName) ? RecordFormat::NullTerminated : RecordFormat::Lines;
}

struct Command {
    std::string_view name;
    std::string_view synopsis;  // operands, as shown in the usage text
    std::string_view summary;   // one line for --help
    int (*run)(const Arguments& arguments);
    size_t minOperands;
    size_t maxOperands;
    std::span<const Option> options = {};
};

}  // namespace corvelle::cli
