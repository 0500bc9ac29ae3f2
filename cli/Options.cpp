/*
 * Sorts a command's raw arguments, in one pass from left to right, into operands, given options
 * and option values, and answers queries about them. Options are kept under their long names
 * whichever form was typed, so a query needs only that name. Parsing stops at the first argument
 * it cannot accept.
 */
#include "cli/Options.h"

#include <algorithm>
#include <utility>

namespace corvelle::cli {

bool Arguments::has(std::string_view longName) const {
    return std::find(options.begin(), options.end(), longName) != options.end();
}

std::optional<std::string> Arguments::value(std::string_view longName) const {
    // Searched from the back so that the last value wins: "--base A --base=B" gives B.
    for (auto given = values.rbegin(); given != values.rend(); ++given) {
        if (given->first == longName) {
            return given->second;
        }
    }
    return std::nullopt;
}

Result<Arguments> parseArguments(const std::vector<std::string>& raw, std::span<const Option> accepted) {
    Arguments parsed;
    auto take = [&parsed](const Option& option) {
        if (!parsed.has(option.longName)) {
            // The name is a view into the option's own text, not a copy, so that text must outlive
            // the parsed arguments.
            parsed.options.push_back(option.longName);
        }
    };
    bool optionsEnded = false;
    for (auto next = raw.begin(); next != raw.end(); ++next) {
        const std::string& argument = *next;
        // The size test makes "-" and an empty argument operands; after "--" even "-z" is one.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] == '-') {
            const std::string_view given = std::string_view(argument).substr(2);
            // Only the first '=' splits: "--base=a=b" has the name "base" and the value "a=b".
            const std::string_view name = given.substr(0, given.find('='));
            const auto option = std::find_if(accepted.begin(), accepted.end(),
                                             [name](const Option& o) { return o.longName == name; });
            // The sizes differ only when an '=' was given, so "--null=x" is refused because that
            // option takes no value.
            if (option == accepted.end() || (option->valueName.empty() && name.size() != given.size())) {
                return Result<Arguments>::failed("unknown option '" + argument + "'");
            }
            take(*option);
            if (!option->valueName.empty()) {
                if (name.size() != given.size()) {
                    parsed.values.emplace_back(option->longName, std::string(given.substr(name.size() + 1)));
                } else if (std::next(next) != raw.end()) {
                    // Moves the loop's own iterator, so the value is not parsed again as an
                    // argument, even when it starts with a dash.
                    parsed.values.emplace_back(option->longName, *++next);
                } else {
                    return Result<Arguments>::failed("option '" + argument + "' needs a value");
                }
            }
        } else {
            // Each letter only marks its option as given; no value is read for it here.
            for (const char letter : std::string_view(argument).substr(1)) {
                const auto option = std::find_if(accepted.begin(), accepted.end(),
                                                 [letter](const Option& o) { return o.shortName == letter; });
                if (option == accepted.end()) {
                    return Result<Arguments>::failed(std::string("unknown option '-") + letter + "'");
                }
                take(*option);
            }
        }
    }
    return Result<Arguments>::done(std::move(parsed));
}

}  // namespace corvelle::cli
