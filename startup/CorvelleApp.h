#pragma once

namespace corvelle {

// The program: the page host with the Web flash and Local flash pages, run once as a modal window.
class CCorvelleApp {
public:
    // Runs the whole program; returns when the main window has closed. Returns false, as there is no
    // further message loop to run.
    bool InitInstance();
};

}  // namespace corvelle
