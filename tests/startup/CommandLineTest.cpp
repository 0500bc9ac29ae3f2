// corvelle's command line: what ParseCommandLine makes of it, and the built program's answers.
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvelle/Version.h"
#include "startup/CommandLine.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using Action = CommandLine::Action;

// One row of the table below: the arguments as they follow the program's name, and what the parser
// has to make of them.
struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string themeFile;
    std::string error;
    // Has a default so that a row may leave it out; the two rows that run with
    // --no-browser-history set it to false.
    bool browserHistory = true;
};

// The rows also fix who wins: a later --theme replaces an earlier one, --help beats a --bogus
// after it, and the word after --theme is its value whatever it looks like, so "--theme --help" is
// a Run with a theme file named "--help".
TEST(CommandLine, ParsesOurOptionsAndLeavesQtsOwn) {
    const std::vector<Case> cases = {
        {{}, Action::Run, "", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--theme", "a.ini", "--help", "--bogus"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--theme", "skin/night/theme.ini"}, Action::Run, "skin/night/theme.ini", ""},
        {{"--theme=dark.ini"}, Action::Run, "dark.ini", ""},
        {{"--theme", "a.ini", "--theme", "b.ini"}, Action::Run, "b.ini", ""},
        {{"--theme", "--help"}, Action::Run, "--help", ""},
        {{"-platform", "offscreen", "--theme", "a.ini"}, Action::Run, "a.ini", ""},
        {{"--platform", "xcb", "-style", "Fusion", "-reverse", "-style=Fusion", "--sync"},
         Action::Run,
         "",
         ""},
        {{"--no-browser-history"}, Action::Run, "", "", false},
        {{"--no-browser-history", "--theme", "a.ini"}, Action::Run, "a.ini", "", false},
        {{"--no-browser-history=1"}, Action::Error, "", "unknown option '--no-browser-history=1'"},
        {{"--theme"}, Action::Error, "", "option '--theme' needs a theme file"},
        {{"--theme", ""}, Action::Error, "", "option '--theme' needs a theme file"},
        {{"--theme="}, Action::Error, "", "option '--theme' needs a theme file"},
        {{"-platform"}, Action::Error, "", "option '-platform' needs a value"},
        {{"--bogus"}, Action::Error, "", "unknown option '--bogus'"},
        {{"-x"}, Action::Error, "", "unknown option '-x'"},
        {{"movie.swf"}, Action::Error, "", "unexpected argument 'movie.swf'"},
        {{"-"}, Action::Error, "", "unexpected argument '-'"},
    };
    for (const Case& expected : cases) {
        std::string line;
        // The brackets keep an empty argument visible in a failure's trace: --theme followed by an
        // empty string reads " [--theme] []".
        for (const std::string& argument : expected.arguments) {
            line += " [" + argument + "]";
        }
        SCOPED_TRACE(line);
        const CommandLine parsed = ParseCommandLine(expected.arguments);
        EXPECT_EQ(parsed.action, expected.action);
        // Compared for Run alone: the row "--theme a.ini --help --bogus" expects Help and lists no
        // theme file, whether or not the parser kept a.ini.
        if (expected.action == Action::Run) {
            EXPECT_EQ(parsed.themeFile, expected.themeFile);
            EXPECT_EQ(parsed.browserHistory, expected.browserHistory);
        }
        // Compared in every row, so Run, Help and Version must also leave the error empty.
        EXPECT_EQ(parsed.error, expected.error);
    }
}

TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
    const std::string program = test::programPath("corvelle");
    // Empty values name no display to connect to, so the answers below have to come without one.
    const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

    const test::ProcessResult help = test::runProcess({program, "--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, CommandLineHelp());
    // The comparison above would still hold if the help text lost an option on both sides; these
    // look for the words themselves.
    EXPECT_NE(help.out.find("--theme FILE"), std::string::npos);
    EXPECT_NE(help.out.find("skin/normalstyle/theme.ini"), std::string::npos);
    EXPECT_NE(help.out.find("--no-browser-history"), std::string::npos);

    const test::ProcessResult version = test::runProcess({program, "--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    // The player's version is known to every build that has the preview's player.
    EXPECT_EQ(version.out, std::string("corvelle ") + CORVELLE_VERSION +
                               "\nFlash player of the preview: Ruffle " + CORVELLE_PLAYER_VERSION + "\n");
    // An empty player version would match the output above just as well, so it is ruled out
    // separately.
    EXPECT_NE(std::string(CORVELLE_PLAYER_VERSION), "");

    const test::ProcessResult wrong = test::runProcess({program, "--theme", "a.ini", "--bogus"}, noDisplay);
    EXPECT_EQ(wrong.exitCode, 64);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "corvelle: unknown option '--bogus'\nTry 'corvelle --help' for more information.\n");
}

// Qt's own options and a theme that is not there: the program starts with the window system's frame and
// ends as asked.
TEST(CommandLine, TheProgramRunsWithQtsOptionsAndAMissingTheme) {
    // Nothing creates none.ini in this folder, which makes the theme missing. The folder also
    // takes the program's configuration and cache, away from the user's own.
    const test::TempDir home;
    test::RunningProcess program(
        {test::programPath("corvelle"), "-platform", "offscreen", "--theme", (home / "none.ini").string()},
        {"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
         "QTWEBENGINE_DISABLE_SANDBOX=1"});
    // Gives the program time to start: a SIGTERM that comes before it handles the signal would end
    // it by the system's default action, not by its own shutdown.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    program.signal(SIGTERM);
    const test::ProcessResult result = program.wait();
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err;
}

}  // namespace
}  // namespace corvelle
