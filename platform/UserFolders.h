#pragma once

#include <filesystem>
#include <optional>

namespace corvelle {

// The user's home folder: $HOME, or the account's home folder when HOME is unset or empty; empty when
// neither is known.
std::filesystem::path homeFolder();

// An XDG base folder: the variable when it holds an absolute path, as the XDG rules ask, else the fallback
// below the home folder; nothing when there is no home folder either.
std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* fallbackBelowHome);

// The program's configuration folder: $XDG_CONFIG_HOME/corvelle, or ~/.config/corvelle; empty when
// there is no home folder.
std::filesystem::path configFolder();

}  // namespace corvelle
