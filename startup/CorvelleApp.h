#pragma once

#include <utility>

#include <QString>

namespace corvelle {

// The program: the page host with the Web flash and Local flash pages, run once as a modal window.
class CCorvelleApp {
public:
    // themeFile: the theme to draw the window from (corvelle --theme), or empty for the program's own;
    // browserHistory false: the address box lists no address typed in the browsers (--no-browser-history).
    explicit CCorvelleApp(QString themeFile = QString(), bool browserHistory = true)
        : m_themeFile(std::move(themeFile)), m_browserHistory(browserHistory) {}

    // Runs the whole program; returns when the main window has closed. Returns false, as there is no
    // further message loop to run. A request to end the program (SIGTERM, SIGHUP, SIGINT) closes the
    // window as the user would, after closing the boxes open over it.
    bool InitInstance();

    // What the process ends with: 0, or 128 + the number of the signal that ended it.
    int ExitStatus() const { return m_exitStatus; }

private:
    QString m_themeFile;
    bool m_browserHistory;
    int m_exitStatus = 0;
};

}  // namespace corvelle
