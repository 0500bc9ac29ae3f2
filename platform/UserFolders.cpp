/*
 * Finds the per-user folders from the environment, which is read again at each call. configFolder
 * asks xdgFolder, which falls back on homeFolder, and a missing home is passed up as an empty
 * result instead of an error.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace corvelle {

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path();
}

std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // A relative value counts as unset: XDG_CONFIG_HOME=conf leads to .config below the home
    // folder.
    if (value != nullptr && value[0] == '/') {
        return std::filesystem::path(value);
    }
    const std::filesystem::path home = homeFolder();
    if (home.empty()) {
        return std::nullopt;
    }
    return home / fallbackBelowHome;
}

std::filesystem::path configFolder() {
    const auto config = xdgFolder("XDG_CONFIG_HOME", ".config");
    return config ? *config / "corvelle" : std::filesystem::path();
}

}  // namespace corvelle
