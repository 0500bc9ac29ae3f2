#pragma once

#include <string>
#include <vector>

namespace corvelle {

// What the command line asks of corvelle.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string themeFile;       // --theme FILE; empty for the theme the program looks for itself
    bool browserHistory = true;  // false: --no-browser-history
    std::string error;           // for Error: what is wrong, in one line
};

// Reads the arguments after the program's name: --help (-h), --version, --theme FILE (or --theme=FILE),
// --no-browser-history, and Qt's own options with their values (-platform NAME, -style NAME, -display
// DISPLAY, ...), which are left for Qt. The first help or version asked for wins; anything else is an error.
// Needs no display, so that --help, --version and a wrong option are answered anywhere.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string CommandLineHelp();

}  // namespace corvelle
