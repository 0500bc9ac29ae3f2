/*
 * Keeps the rows in blocks stored in reverse: the last block holds the topmost rows, so inserting
 * at the top appends a block instead of moving rows. Lookups walk from the last block, subtracting
 * each size passed.
 */
#include "cache/FlashFileRows.h"

#include <algorithm>

namespace corvelle {

void FlashFileRows::insertRow(int index) {
    if (index < 0) {
        return;
    }
    // An index past the end appends.
    size_t position = std::min(static_cast<size_t>(index), m_count);
    ++m_count;
    if (position == 0) {
        m_blocks.emplace_back(1);
        return;
    }
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        // A position equal to the block's size adds at its end, hence <= here but < in setRowText.
        // With blocks of 1 and 3 rows from the top, position 2 becomes 1 in the second.
        if (position <= block->size()) {
            block->emplace(block->begin() + static_cast<std::ptrdiff_t>(position));
            return;
        }
        position -= block->size();
    }
}

void FlashFileRows::setRowText(int index, int column, std::string_view text) {
    if (index < 0 || static_cast<size_t>(index) >= m_count || column < 0 || column >= FLASH_FILE_COLUMNS) {
        return;
    }
    size_t position = static_cast<size_t>(index);
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        if (position < block->size()) {
            (*block)[position][static_cast<size_t>(column)].assign(text);
            return;
        }
        position -= block->size();
    }
}

std::vector<FlashFileRows::Row> FlashFileRows::rows() const {
    std::vector<Row> all;
    all.reserve(m_count);
    forEachRow([&all](const Row& row) { all.push_back(row); });
    return all;
}

}  // namespace corvelle
