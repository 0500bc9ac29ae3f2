#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace corvelle::cli {

// An option a command takes: "-z" and "--null" say the same.
struct Option {
    char shortName;  // 0 when it has no short form
    std::string_view longName;
    std::string_view help;
};

// A command line after its options were taken out.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<std::string_view> options;  // the long names of the options given

    bool has(std::string_view longName) const;
};

// Splits a command's arguments into options and operands. Options may stand anywhere; short ones may be
// grouped ("-zq"); "--" ends the options, and "-" alone is an operand. Fails, its reason the message to
// show, at an option the command does not take.
Result<Arguments> parseArguments(const std::vector<std::string>& raw, std::span<const Option> accepted);

}  // namespace corvelle::cli
