#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace corvelle {

// A file could not be created, read or written during a transfer or a copy. what() names the file and
// the reason, ready to show to the user.
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path path, std::string reason)
        : std::runtime_error(path.string() + ": " + reason),
          m_path(std::move(path)),
          m_reason(std::move(reason)) {}

    const std::filesystem::path& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};

// The reason text for an errno value ("No space left on device", ...).
std::string errnoText(int error);

}  // namespace corvelle
