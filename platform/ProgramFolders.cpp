/*
 * Locates the running program through /proc/self/exe and its data folder relative to that, so
 * neither depends on the working directory.
 */
#include "platform/ProgramFolders.h"

#include <system_error>

namespace corvelle {

std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::filesystem::path dataFolder() {
    const std::filesystem::path program = programFolder();
    if (program.empty()) {
        return {};
    }
    // Resolves ".." by text alone, without touching the disk.
    return (program / CORVELLE_DATA_FROM_PROGRAM).lexically_normal();
}

}  // namespace corvelle
