#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace corvelle::cli {

// An option a command takes: "-z" and "--null" say the same.
struct Option {
    char shortName;  // 0 when it has no short form
    std::string_view longName;
    std::string_view help;
    std::string_view valueName = {};  // for an option that takes a value ("--base ADDRESS"): its name
};

// A command line after its options were taken out.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<std::string_view> options;                         // the long names of the options given
    std::vector<std::pair<std::string_view, std::string>> values;  // the values of those that take one

    bool has(std::string_view longName) const;
    // The value given to an option that takes one (the last, when it was given twice); nothing if absent.
    std::optional<std::string> value(std::string_view longName) const;
};

// Splits a command's arguments into options and operands. Options may stand anywhere; short ones may be
// grouped ("-zq"); "--" ends the options, and "-" alone is an operand. An option that takes a value has it
// in the next argument or after "=" ("--base ADDRESS", "--base=ADDRESS"). Fails, its reason the message to
// show, at an option the command does not take or a value that is missing.
Result<Arguments> parseArguments(const std::vector<std::string>& raw, std::span<const Option> accepted);

}  // namespace corvelle::cli
