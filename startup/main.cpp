// corvelle: finds Flash movies on web pages and in the browser cache, previews them and saves them.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>

#include "corvelle/Version.h"
#include "res/Resources.h"
#include "startup/CommandLine.h"
#include "startup/CorvelleApp.h"

namespace {

constexpr int EXIT_USAGE = 64;  // the command line is wrong

}  // namespace

int main(int argc, char** argv) {
    // Read before Qt starts, so that help, the version and a wrong option need no display.
    const corvelle::CommandLine line =
        corvelle::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case corvelle::CommandLine::Action::Help:
            std::fputs(corvelle::CommandLineHelp().c_str(), stdout);
            return 0;
        case corvelle::CommandLine::Action::Version:
            std::printf("corvelle %s\n", corvelle::CORVELLE_VERSION);
            if (corvelle::CORVELLE_PLAYER_VERSION[0] != '\0') {
                std::printf("Flash player of the preview: Ruffle %s\n", corvelle::CORVELLE_PLAYER_VERSION);
            }
            return 0;
        case corvelle::CommandLine::Action::Error:
            std::fprintf(stderr, "corvelle: %s\nTry 'corvelle --help' for more information.\n",
                         line.error.c_str());
            return EXIT_USAGE;
        case corvelle::CommandLine::Action::Run:
            break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvelle"));
    // The desktop entry's name, so that the desktop matches the window with its menu entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.corvelle.Corvelle"));
    QApplication::setApplicationVersion(QString::fromLatin1(corvelle::CORVELLE_VERSION));
    QApplication::setWindowIcon(corvelle::programIcon());

    corvelle::CCorvelleApp app(QFile::decodeName(QByteArray::fromStdString(line.themeFile)),
                               line.browserHistory);
    app.InitInstance();
    return app.ExitStatus();
}
