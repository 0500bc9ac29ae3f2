#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/RegistryHive.h"

namespace corvelle {

// The current user's shell folders; its value "Cache" names the browser's cache folder.
inline constexpr std::u16string_view USER_SHELL_FOLDERS_KEY =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

enum class RegistryStatus {
    Success,
    NotFound,  // no such key or value
    MoreData,  // the value is longer than the caller's buffer
    BadFile,   // the registry file cannot be read or is malformed; the key's problem() says why
    NotOpen,   // the key was not opened
};

// The registry file: $XDG_CONFIG_HOME/corvelle/registry.reg, or ~/.config/corvelle/registry.reg.
std::filesystem::path registryFilePath();

// The current user's registry, read-only. It holds the Linux defaults (the "Cache" shell folder is the
// user's cache folder, $XDG_CACHE_HOME or ~/.cache; no typed addresses), with the registry file imported
// over them when it exists. The file is read whenever a key is opened and never written.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens a key below HKEY_CURRENT_USER, such as USER_SHELL_FOLDERS_KEY, for reading.
    RegistryStatus open(std::u16string_view path);

    // Copies a value's data into buffer, which holds *size bytes; text is UTF-16LE with its terminating
    // zero. *size becomes the data's length, also when it does not fit (MoreData) or when buffer is
    // nullptr (a question for the length alone). type, when given, receives the value's type.
    RegistryStatus queryValue(std::u16string_view name, RegistryType* type, void* buffer,
                              uint32_t* size) const;
    // The same with narrow text: the name, and the data of text values, in the narrow code page (UTF-8).
    RegistryStatus queryValueAnsi(std::string_view name, RegistryType* type, void* buffer,
                                  uint32_t* size) const;

    void close();
    bool isOpen() const { return m_hive != nullptr; }
    // Why open() gave BadFile: the file, the line when there is one, and the reason.
    const std::string& problem() const { return m_problem; }

private:
    std::shared_ptr<const RegistryHive> m_hive;
    std::u16string m_path;
    std::string m_problem;
};

}  // namespace corvelle
