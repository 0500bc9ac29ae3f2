#pragma once

#include <filesystem>

namespace corvelle {

// The folder that holds the running program, links resolved; empty when the system cannot tell.
std::filesystem::path programFolder();

// The program's data folder (the preview's player, the themes): share/corvelle beside the program's bin
// folder (as the installation's folders were configured), which the build lays out as an installation
// does, so both the build and an installation under any prefix find their data.
std::filesystem::path dataFolder();

}  // namespace corvelle
