#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace corvelle::bench {

// A registry file, in a temporary configuration folder of its own, whose shell folders name the given
// cache folder; XDG_CONFIG_HOME points at it while the object lives, so the user's own file is not read.
class RegistryFolder {
public:
    explicit RegistryFolder(const std::string& cache) {
        char pattern[] = "/tmp/corvelle-registry-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return;
        }
        m_folder = pattern;
        std::string value;
        for (const char c : std::filesystem::absolute(cache).string()) {
            if (c == '\\' || c == '"') {
                value += '\\';
            }
            value += c;
        }
        std::filesystem::create_directories(m_folder / "corvelle");
        std::ofstream file(m_folder / "corvelle" / "registry.reg", std::ios::binary);
        file << "Windows Registry Editor Version 5.00\n"
                "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
                "Folders]\n"
                "\"Cache\"=\""
             << value << "\"\n";
        m_ok = static_cast<bool>(file.flush());
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    ~RegistryFolder() {
        std::error_code ignored;
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    RegistryFolder(const RegistryFolder&) = delete;
    RegistryFolder& operator=(const RegistryFolder&) = delete;

    bool ok() const { return m_ok; }

private:
    std::filesystem::path m_folder;
    bool m_ok = false;
};

}  // namespace corvelle::bench
