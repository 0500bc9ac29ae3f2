#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace corvelle::test {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction
// (also folders a test made unreadable).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return m_path / child; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file, making its folders first.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// The names of the entries in a folder.
std::set<std::string> namesIn(const std::filesystem::path& folder);

// Waits up to 20 seconds for the hidden temporary file of a save or a copy, holding at least size bytes,
// to be in folder; false when none came.
bool waitForTemporaryFile(const std::filesystem::path& folder, uintmax_t size);

}  // namespace corvelle::test
