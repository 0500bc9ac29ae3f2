#pragma once

#include <string_view>

namespace corvelle {

// What the cache walk needs of the list it fills: a row inserted at an index (rows at and below it move
// down one), and the texts of columns 0 to 2 of a row. Texts are the file system's bytes, unconverted.
class FlashFileList {
public:
    virtual ~FlashFileList() = default;
    virtual void insertRow(int index) = 0;
    virtual void setRowText(int index, int column, std::string_view text) = 0;
};

}  // namespace corvelle
