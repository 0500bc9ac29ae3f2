/*
 * Checks a batch of row edits against the list control itself: the same random edits go straight
 * into one list and through a batch into another, and the texts of both are compared cell by cell.
 * The direct list also supplies the row range for new edits, since the other one lags behind while
 * edits are pending. A last hand-over before the comparison leaves nothing pending.
 */
#include <random>

#include <gtest/gtest.h>

#include <QStringList>

#include "controls/ListCtrl.h"
#include "pages/RowEditBatch.h"

namespace corvelle {
namespace {

QList<QStringList> cells(const CListCtrl& list) {
    QList<QStringList> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column) {
            texts.append(list.GetItemText(row, column));
        }
        rows.append(texts);
    }
    return rows;
}

void addColumns(CListCtrl& list) {
    list.InsertColumn(0, QStringLiteral("Status"), LVCFMT_LEFT, 60);
    list.InsertColumn(1, QStringLiteral("File Name"), LVCFMT_LEFT, 320);
}

// Random runs of edits, rows and columns out of range included, leave a list that received them in
// batches, handed over at random moments, exactly as a list that received each edit in turn.
TEST(RowEditBatch, LeavesTheListAsTheEditsOneByOneWould) {
    // The fixed seed makes a failing run number repeatable with the same standard library.
    std::mt19937 random(20240);
    for (int run = 0; run < 200; ++run) {
        CListCtrl direct;
        CListCtrl batched;
        addColumns(direct);
        addColumns(batched);
        const int existing = std::uniform_int_distribution(0, 4)(random);
        for (int row = 0; row < existing; ++row) {
            const QStringList texts{QStringLiteral("old%1").arg(row), QStringLiteral("file%1").arg(row)};
            direct.insertItems(row, {texts});
            batched.insertItems(row, {texts});
        }
        RowEditBatch batch;
        const int edits = std::uniform_int_distribution(0, 40)(random);
        for (int edit = 0; edit < edits; ++edit) {
            const QString text = QStringLiteral("t%1.%2").arg(run).arg(edit);
            if (std::uniform_int_distribution(0, 2)(random) == 0) {
                direct.InsertItem(0, text);
                batch.insertTopRow(text);
            } else {
                // Both bounds are inclusive: with 3 rows the draw is -1 to 4, so -1, 3 and 4 hit
                // no row. Likewise columns -1, 2 and 3 miss the two columns.
                const int row = std::uniform_int_distribution(-1, direct.GetItemCount() + 1)(random);
                const int column = std::uniform_int_distribution(-1, 3)(random);
                direct.SetItemText(row, column, text);
                batch.setRowText(row, column, text);
            }
            // The same batch goes on collecting afterwards, so edits left in it would be applied
            // twice.
            if (std::uniform_int_distribution(0, 9)(random) == 0) {
                batch.applyTo(batched);
                ASSERT_TRUE(batch.empty());
            }
        }
        batch.applyTo(batched);
        ASSERT_EQ(cells(batched), cells(direct)) << "run " << run;
    }
}

}  // namespace
}  // namespace corvelle
