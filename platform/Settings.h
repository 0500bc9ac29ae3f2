#pragma once

#include <filesystem>
#include <string_view>

#include "platform/IniFile.h"

namespace corvelle {

// The program's own settings: one INI file, $XDG_CONFIG_HOME/corvelle/settings.ini (or
// ~/.config/corvelle/settings.ini), of sections and keys. Settings never stop the program: a file that
// cannot be read or written, or a value that makes no sense, is told on standard error and the default
// holds. The file is written whole, and only when a value changed; a file that could not be read whole
// is never written over, so nothing the user wrote there is lost.
class Settings {
public:
    static std::filesystem::path defaultFile();

    explicit Settings(std::filesystem::path file = defaultFile());

    // "true", "yes", "on" and "1" are true, "false", "no", "off" and "0" false, in any case; anything
    // else, or no such key, gives the fallback.
    bool getBool(std::string_view section, std::string_view key, bool fallback) const;
    void setBool(std::string_view section, std::string_view key, bool value);

    // Writes the file when a value changed since it was read or last saved, making its folder when
    // needed; false, after a note on standard error, when it could not be written.
    bool save();

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    IniFile m_values;
    bool m_changed = false;
    bool m_readWhole = true;
};

}  // namespace corvelle
