/*
 * Drives a list that stores rows in blocks and a plain vector through the same 2000 steps, once
 * per insertion pattern, and requires equal rows at the end. A step inserts a row, writes a cell
 * of it and then a cell of a random row. Some indexes and columns are out of range, and both lists
 * must treat them alike.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache/FlashFileRows.h"

namespace corvelle {
namespace {

// The plainest list there is: every insert moves the rows below it. The block list must agree with it.
class PlainRows : public FlashFileList {
public:
    void insertRow(int index) override {
        // A negative index adds nothing, while one past the end appends.
        if (index >= 0) {
            rows.insert(
                rows.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(rows.size())),
                FlashFileRows::Row{});
        }
    }
    void setRowText(int index, int column, std::string_view text) override {
        if (index >= 0 && static_cast<size_t>(index) < rows.size() && column >= 0 &&
            column < FLASH_FILE_COLUMNS) {
            rows[static_cast<size_t>(index)][static_cast<size_t>(column)] = text;
        }
    }
    std::vector<FlashFileRows::Row> rows;
};

TEST(FlashFileRows, AgreesWithAPlainListWhereverRowsAreInserted) {
    struct Case {
        const char* label;
        int blockSize;  // the walk's pattern: blocks of rows inserted at 0, 1, 2, ...; 0 for random places
    };
    for (const Case c : {Case{"blocks at the top", 7}, Case{"anywhere", 0}}) {
        SCOPED_TRACE(c.label);
        // The fixed seed makes a failing run repeatable.
        std::mt19937 random(42);
        FlashFileRows blocks;
        PlainRows plain;
        int next = 0;
        for (int step = 0; step < 2000; ++step) {
            const int count = static_cast<int>(plain.rows.size());
            // Random places run from -1 to count + 1, so refused and appending inserts both occur.
            int index =
                c.blockSize > 0 ? next : static_cast<int>(random() % static_cast<unsigned>(count + 3)) - 1;
            next = c.blockSize > 0 ? (next + 1) % c.blockSize : 0;
            blocks.insertRow(index);
            plain.insertRow(index);
            // An insert past the end lands at count, so the text must go there to reach the new
            // row; -1 stays as it is.
            index = std::min(index, count);
            // The largest result is one past the last column.
            const int column = static_cast<int>(random() % (FLASH_FILE_COLUMNS + 1));
            const std::string text = std::to_string(step);
            blocks.setRowText(index, column, text);
            plain.setRowText(index, column, text);
            const int other = static_cast<int>(random() % static_cast<unsigned>(count + 2));
            blocks.setRowText(other, 0, text + "-again");
            plain.setRowText(other, 0, text + "-again");
        }
        EXPECT_EQ(blocks.rowCount(), plain.rows.size());
        EXPECT_EQ(blocks.rows(), plain.rows);
    }
}

}  // namespace
}  // namespace corvelle
