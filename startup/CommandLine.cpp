/*
 * Sorts the arguments into the program's own options, Qt's options and errors. ParseCommandLine
 * goes from left to right and returns at the first help, version or error, so nothing after that
 * point is looked at. The program's own options set fields of the CommandLine it returns. Qt's
 * options are checked against the tables and stepped over, leaving no trace in the result.
 */
#include "startup/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvelle {
namespace {

// The options Qt's application objects and its X11 platform take from the command line. Qt reads them
// with one dash or two.
constexpr std::array<std::string_view, 16> QT_OPTIONS_WITH_VALUE = {"platform",
                                                                    "platformpluginpath",
                                                                    "platformtheme",
                                                                    "plugin",
                                                                    "qwindowgeometry",
                                                                    "qwindowicon",
                                                                    "qwindowtitle",
                                                                    "geometry",
                                                                    "title",
                                                                    "icon",
                                                                    "session",
                                                                    "display",
                                                                    "name",
                                                                    "visual",
                                                                    "style",
                                                                    "stylesheet"};
// These take no value, so the argument after one is parsed on its own.
constexpr std::array<std::string_view, 6> QT_FLAGS = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "testability"};
// Compared as prefixes with the "=" included: "-style=fusion" matches here as one argument, while
// "-style fusion" matches the first table and uses up two.
constexpr std::array<std::string_view, 3> QT_OPTIONS_WITH_EQUALS = {
    "qmljsdebugger=", "style=", "stylesheet="};

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Both "-platform" and "--platform" give "platform". The argument must not be empty, since
// remove_prefix may not go past the end; ParseCommandLine has by then refused anything shorter
// than two characters or without a leading dash.
std::string_view withoutDashes(std::string_view argument) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

bool startsWithAny(std::string_view name, const std::array<std::string_view, 3>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// Starts from a fresh CommandLine, so options parsed before the error are not carried along.
CommandLine failure(std::string message) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(message);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // Says only that another argument follows, not what it looks like: "--theme --help" takes
        // "--help" as the theme file.
        const bool hasValue = index + 1 < arguments.size();
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == "--theme") {
            if (!hasValue || arguments[index + 1].empty()) {
                return failure("option '--theme' needs a theme file");
            }
            // The increment also steps over the value, so the loop does not meet it as an
            // argument. When the option is given twice, the last one wins.
            line.themeFile = arguments[++index];
            continue;
        }
        if (argument == "--no-browser-history") {
            line.browserHistory = false;
            continue;
        }
        if (argument.starts_with("--theme=")) {
            // 8 is the length of "--theme=", so "--theme=a.ini" leaves "a.ini".
            line.themeFile = argument.substr(8);
            if (line.themeFile.empty()) {
                return failure("option '--theme' needs a theme file");
            }
            continue;
        }
        // An empty argument, a lone "-" and a plain word all end here. The program's own long
        // options were matched with both dashes, so "-theme" passes this test and is then refused
        // as unknown.
        if (argument.size() < 2 || argument[0] != '-') {
            return failure("unexpected argument '" + argument + "'");
        }
        const std::string_view name = withoutDashes(argument);
        if (holds(QT_OPTIONS_WITH_VALUE, name)) {
            if (!hasValue) {
                return failure("option '" + argument + "' needs a value");
            }
            // Without this step the value, such as "xcb" after "-platform", would be refused as an
            // unexpected argument on the next round.
            ++index;
            continue;
        }
        if (holds(QT_FLAGS, name) || startsWithAny(name, QT_OPTIONS_WITH_EQUALS)) {
            continue;
        }
        // Also reached by "--", whose name is empty, and by "-platform=xcb", because "platform="
        // is not among the prefixes with "=".
        return failure("unknown option '" + argument + "'");
    }
    return line;
}

// The text is fixed and not built from the tables, so a change to the options in ParseCommandLine
// has to be made here as well.
std::string CommandLineHelp() {
    return "Usage: corvelle [OPTION]...\n"
           "Finds Flash movies on web pages and in the browser's cache, plays them and saves them.\n"
           "\n"
           "  --theme FILE   draw the window from the theme file FILE (a theme.ini) instead of\n"
           "                 skin/normalstyle/theme.ini, looked for beside the program, in its data\n"
           "                 folder (../share/corvelle) and in the working directory\n"
           "  --no-browser-history\n"
           "                 offer only the registry file's addresses in the address box, not those\n"
           "                 typed in Firefox and Chromium (for this run; [History] ReadBrowsers=false\n"
           "                 in ~/.config/corvelle/settings.ini for good)\n"
           "  -h, --help     show this help and end\n"
           "  --version      show the version and end\n"
           "\n"
           "Qt's own options are passed on to Qt, among them -platform NAME, -style NAME,\n"
           "-display DISPLAY, -geometry GEOMETRY and -reverse.\n"
           "\n"
           "Exit status: 0 when the window was closed, 64 for a wrong command line, 128 + N when\n"
           "signal N ended the program.\n";
}

}  // namespace corvelle
