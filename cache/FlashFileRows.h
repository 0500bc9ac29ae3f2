#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "cache/FlashFileList.h"

namespace corvelle {

// A list of rows without widgets. The walk inserts each folder's rows at the top, at indices 0, 1, 2, ...;
// a list that moved every row down for that would make the walk quadratic. This one keeps the rows as
// blocks, the newest block on top, so that those inserts cost no more than an append; inserts anywhere
// else are honoured too.
class FlashFileRows final : public FlashFileList {
public:
    using Row = std::array<std::string, FLASH_FILE_COLUMNS>;

    // An index past the last row appends; a negative index inserts nothing, as in a list view.
    void insertRow(int index) override;
    // Texts for rows or columns that do not exist are dropped.
    void setRowText(int index, int column, std::string_view text) override;

    size_t rowCount() const { return m_count; }

    // Calls visit(const Row&) for every row from the top.
    template <typename Visit>
    void forEachRow(Visit&& visit) const {
        for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
            for (const Row& row : *block) {
                visit(row);
            }
        }
    }

    std::vector<Row> rows() const;

private:
    std::vector<std::vector<Row>> m_blocks;  // the last block is the top of the list
    size_t m_count = 0;
};

}  // namespace corvelle
