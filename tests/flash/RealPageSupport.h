#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flash/FindFlash.h"

namespace corvelle::test {

inline std::string readPageFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Puts a page into a job's buffer as a fetch leaves it: cut to the buffer, then a zero byte.
inline void loadPage(CFindFlash& finder, const std::string& bytes) {
    const size_t length = std::min(bytes.size(), PAGE_BUFFER_SIZE - 1);
    std::memcpy(finder.buffer(), bytes.data(), length);
    finder.buffer()[length] = '\0';
}

// A test's name made from a file's: letters and digits kept, anything else "_".
inline std::string testNameOf(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace corvelle::test
