/*
 * Collects edits in two groups: text for a row still in the batch goes straight into its cells,
 * while text for a listed row waits until applyTo has inserted the new rows.
 */
#include "pages/RowEditBatch.h"

#include <algorithm>

#include "controls/ListCtrl.h"

namespace corvelle {

void RowEditBatch::insertTopRow(const QString& status) {
    m_newRows.push_back(QStringList{status});
    ++m_edits;
}

void RowEditBatch::setRowText(int row, int column, const QString& text) {
    ++m_edits;
    if (row < 0 || column < 0) {
        return;  // the list refuses these
    }
    // With three new rows, row 0 is m_newRows[2] and row 3 is the list's old row 0.
    const int inserted = static_cast<int>(m_newRows.size());
    if (row >= inserted) {
        m_oldRowEdits.push_back(Edit{row - inserted, column, text});
        return;
    }
    QStringList& cells = m_newRows[static_cast<size_t>(inserted - 1 - row)];
    // Pads skipped columns with empty cells so that the index below exists.
    while (cells.size() <= column) {
        cells.append(QString());
    }
    cells[column] = text;
}

void RowEditBatch::applyTo(CListCtrl& list) {
    // A cell beyond the list's columns is refused, as SetItemText refuses it.
    const qsizetype columns = std::max(list.columnCount(), 1);
    QList<QStringList> rows;
    rows.reserve(static_cast<qsizetype>(m_newRows.size()));
    for (auto row = m_newRows.rbegin(); row != m_newRows.rend(); ++row) {
        rows.append(row->size() > columns ? row->first(columns) : *row);
    }
    list.insertItems(0, rows);
    // The insertion pushed old rows down, so their edits shift by the same count.
    const int inserted = static_cast<int>(m_newRows.size());
    for (const Edit& edit : m_oldRowEdits) {
        list.SetItemText(edit.row + inserted, edit.column, edit.text);
    }
    m_newRows.clear();
    m_oldRowEdits.clear();
    m_edits = 0;
}

}  // namespace corvelle
