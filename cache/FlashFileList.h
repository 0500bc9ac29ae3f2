#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelle {

// The columns of a row: the name, the length in decimal, the path, and, for a movie found in a browser
// cache entry, the URL it was fetched from (a row of a ".swf" file leaves it empty).
inline constexpr int FLASH_FILE_URL_COLUMN = 3;
inline constexpr int FLASH_FILE_COLUMNS = 4;

// One row of the list: a movie's name, its length, the path of its file and, for a movie in a browser cache
// entry, its URL.
struct FlashFileRow {
    std::string name;
    uint64_t size = 0;
    std::string path;
    std::string url;
};

// What the cache walk needs of the list it fills: a row inserted at an index (rows at and below it move
// down one), and the texts of columns 0 to 3 of a row. Texts are the file system's bytes, unconverted. A
// list that shows three columns may drop the URL.
class FlashFileList {
public:
    virtual ~FlashFileList() = default;
    virtual void insertRow(int index) = 0;
    virtual void setRowText(int index, int column, std::string_view text) = 0;
};

}  // namespace corvelle
