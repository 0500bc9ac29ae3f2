#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace corvelle {

class ReportListModel;

// Column alignment for InsertColumn.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Extended styles.
inline constexpr unsigned LVS_EX_GRIDLINES = 0x01;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;

// Besides its text, a cell can hold bytes (a file path exactly as the file system gave it), under this role.
inline constexpr int LIST_BYTES_ROLE = Qt::UserRole + 1;

// A list in report view: rows of text cells under column headings. Without full-row select only the first
// column of a row can be clicked and shows the selection; with it the whole row does. A column of width 0
// exists but shows nothing until the user drags its divider open (from just right of the divider).
//
// The rows live in a deque, so inserting near either end costs the same however long the list is, and the
// rows all have one height, so the view keeps no layout per row. mouseClicked is sent for a left mouse
// click anywhere on the rows' area, after the click has changed the selection; moving the selection with
// the keyboard sends nothing.
class CListCtrl : public QTableView {
    Q_OBJECT

public:
    explicit CListCtrl(QWidget* parent = nullptr);
    ~CListCtrl() override;

    // Returns the column's index, or -1 when the index is beyond the columns.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int columnCount() const;
    int GetColumnWidth(int column) const;

    unsigned GetExtendedStyle() const { return m_extendedStyle; }
    void SetExtendedStyle(unsigned styles);

    // Inserts a row with the text of its first cell before the row at that index (at the end when the
    // index is beyond the last row). Returns the new row's index, or -1 for a negative index.
    int InsertItem(int item, const QString& text);
    // Inserts rows given cell by cell, the first of them at that index, in one step.
    int insertItems(int item, const QList<QStringList>& rows);
    bool SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const;
    bool setItemBytes(int item, int subItem, const QByteArray& bytes);
    QByteArray itemBytes(int item, int subItem) const;
    bool DeleteAllItems();
    int GetItemCount() const;

    // What the pointer over a row shows: the owner says it row by row, when asked; an empty text shows none.
    void setRowToolTip(std::function<QString(int row)> toolTip);

    int GetSelectedCount() const;
    // The first selected row after the given one (-1 starts from the top), or -1 when there is none.
    int nextSelected(int after) const;

signals:
    void mouseClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent* event) override;

private:
    bool clickableAt(const QPoint& position) const;
    int rowHeight() const;
    // The selected rows as sorted, disjoint ranges [first, last], kept until the selection or the rows
    // change.
    const std::vector<std::pair<int, int>>& selectedRanges() const;

    ReportListModel* m_model;
    mutable std::vector<std::pair<int, int>> m_selectedRanges;
    mutable bool m_selectedRangesValid = false;
    unsigned m_extendedStyle = 0;
    bool m_leftPressed = false;
};

// The selected row with the highest index, found the way the pages ask for it: the next selected row, as
// many times as rows are selected. -1 when nothing is selected.
int lastSelectedRow(const CListCtrl& list);

// The list's header: besides the usual dividers, the grip just right of a divider opens a column of
// width 0 that sits on it.
class ReportHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit ReportHeader(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int collapsedSectionAt(int position) const;

    int m_opening = -1;
    int m_openingFrom = 0;
    bool m_showingOpenCursor = false;
};

}  // namespace corvelle
