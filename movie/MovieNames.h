#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/SwfHeader.h"

namespace corvelle {

// A file a movie names, as the movie writes it.
struct MovieName {
    std::string text;  // UTF-8; a query stays, as the movie gives it
    std::string how;   // how the movie names it: "GetURL _level1", "GetURL2 loadMovie", "Push", "DoABC", ...
};

// What reading one movie gave.
struct MovieNames {
    bool isMovie = false;  // the bytes start as a Flash movie does
    SwfHeader header;
    std::vector<MovieName> names;  // each once, in the order the movie holds them
    uint64_t namesLeftOut = 0;     // names met beyond the reader's limit (one held twice counts twice)
    // Parts of the movie that could not be read (a damaged action block, a script tag above the size the
    // reader takes); the rest of the movie was read.
    std::vector<std::string> problems;
};

// Gathers a movie's names: each once, the first place it was seen deciding its order, the most telling
// way of naming it its "how" (a GetURL over the constant pool that held the same string).
class NameCollector {
public:
    explicit NameCollector(MovieNames& into, size_t limit) : m_into(into), m_limit(limit) {}

    // raw is a string from the movie, in UTF-8 or (older movies) the system's code page. specific: the
    // movie uses it as an address (GetURL, ImportAssets), not only holds it.
    void add(std::string_view raw, std::string_view how, bool specific);
    void problem(std::string text);

private:
    MovieNames& m_into;
    size_t m_limit;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<bool> m_specific;
};

}  // namespace corvelle
