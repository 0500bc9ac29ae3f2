#pragma once

#include <cstddef>
#include <vector>

#include <QString>
#include <QStringList>

namespace corvelle {

class CListCtrl;

// Row edits of a list gathered on one thread and carried out on the list later, all in one step: the
// rows that the edits insert at the top go in with one insertItems, however many there are. The list
// ends up exactly as if each edit had been made on it in turn.
class RowEditBatch {
public:
    // A new row at the top, with text in its first column.
    void insertTopRow(const QString& status);
    // The text of a row's column, the row numbered as the list stands after the edits so far.
    void setRowText(int row, int column, const QString& text);

    bool empty() const { return m_edits == 0; }
    size_t size() const { return m_edits; }

    // Carries the edits out on the list and empties the batch.
    void applyTo(CListCtrl& list);

private:
    struct Edit {
        int row;  // in the list's numbering before the batch
        int column;
        QString text;
    };

    std::vector<QStringList> m_newRows;  // in the order they were inserted: the last is the top row
    std::vector<Edit> m_oldRowEdits;
    size_t m_edits = 0;
};

}  // namespace corvelle
