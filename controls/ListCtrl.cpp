/*
 * Shows a report-style list as a QTableView over an in-memory model, with a header that lets the
 * user reopen columns of zero width. CListCtrl passes changes of rows and columns to the model,
 * whose insert and reset notifications keep the view in step. The selection is read back as
 * sorted, merged ranges of rows, cached until the selection or the rows change; counting the
 * selected rows and stepping through them both work on that cache. Mouse and cursor handling keep
 * to the first column unless full-row select is on.
 */
#include "controls/ListCtrl.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QMouseEvent>
#include <QScrollBar>

namespace corvelle {

// A row may hold fewer cells than there are columns: missing cells read as empty, and cellFor adds
// them on the first write. Pointers to cells are good only until rows, columns or the row's length
// change.
class ReportListModel : public QAbstractTableModel {
public:
    // The text is what the view displays; the bytes are a separate value read through
    // LIST_BYTES_ROLE. Setting one leaves the other alone.
    struct Cell {
        QString text;
        QByteArray bytes;
    };
    using Row = std::vector<Cell>;

    using QAbstractTableModel::QAbstractTableModel;

    // A valid parent is a cell, and the cells of a table have no rows below them.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        const Cell* cell = cellAt(index.row(), index.column());
        switch (role) {
            case Qt::DisplayRole:
                return cell != nullptr ? cell->text : QString();
            case LIST_BYTES_ROLE:
                return cell != nullptr ? cell->bytes : QByteArray();
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(alignment(index.column()) | Qt::AlignVCenter);
            case Qt::ToolTipRole: {
                // The text is asked for when the view wants a tool tip, so it need not be stored
                // with the row. An empty answer becomes an invalid value, which shows no tool tip.
                const QString tip = rowToolTip ? rowToolTip(index.row()) : QString();
                return tip.isEmpty() ? QVariant() : QVariant(tip);
            }
            default:
                return {};
        }
    }

    std::function<QString(int row)> rowToolTip;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return m_columns[static_cast<size_t>(section)].heading;
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(alignment(section) | Qt::AlignVCenter);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Rows that reach the new column get an empty cell there, which keeps their later cells under
    // the right headings: cells A and B with a column inserted at 1 become A, empty, B. Shorter
    // rows already read as empty at that place.
    void insertColumn(int column, const QString& heading, Qt::Alignment alignment) {
        beginInsertColumns(QModelIndex(), column, column);
        m_columns.insert(m_columns.begin() + column, Column{heading, alignment});
        for (Row& row : m_rows) {
            if (static_cast<size_t>(column) < row.size()) {
                row.insert(row.begin() + column, Cell{});
            }
        }
        endInsertColumns();
    }

    void insertRowCells(int at, std::vector<Row> rows) {
        // Qt wants at least one row announced; an empty batch would give a last row before the
        // first.
        if (rows.empty()) {
            return;
        }
        // The last row is inclusive: three rows inserted at 5 are announced as 5 to 7.
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(rows.size()) - 1);
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        endInsertRows();
    }

    // Gives a cell for writing and lengthens a short row up to it. Column 0 is accepted even while
    // there are no columns, so a row can get its text before the first column is inserted.
    Cell* cellFor(int row, int column) {
        if (row < 0 || row >= rowCount() || column < 0 || column >= std::max(columnCount(), 1)) {
            return nullptr;
        }
        Row& cells = m_rows[static_cast<size_t>(row)];
        if (cells.size() <= static_cast<size_t>(column)) {
            cells.resize(static_cast<size_t>(column) + 1);
        }
        return &cells[static_cast<size_t>(column)];
    }

    // The reading counterpart of cellFor: it leaves the row as it is and answers null for a cell
    // that was not stored, which callers turn into an empty value.
    const Cell* cellAt(int row, int column) const {
        if (row < 0 || row >= rowCount() || column < 0) {
            return nullptr;
        }
        const Row& cells = m_rows[static_cast<size_t>(row)];
        return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
    }

    void cellChanged(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }

    void clear() {
        beginResetModel();
        // Swapping with an empty deque gives the memory back, which clear() need not do. The
        // columns stay.
        std::deque<Row>().swap(m_rows);
        endResetModel();
    }

private:
    struct Column {
        QString heading;
        Qt::Alignment alignment;
    };

    // The first column is always left-aligned.
    Qt::Alignment alignment(int column) const {
        return column == 0 ? Qt::AlignLeft : m_columns[static_cast<size_t>(column)].alignment;
    }

    std::vector<Column> m_columns;
    std::deque<Row> m_rows;
};

namespace {

// Pixels a row is higher than its text.
constexpr int ROW_PADDING = 4;

Qt::Alignment alignmentOf(int format) {
    switch (format) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), m_model(new ReportListModel(this)) {
    setHorizontalHeader(new ReportHeader(this));
    setModel(m_model);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Set before the default size, because the style's own minimum could otherwise make rows
    // higher than rowHeight() asks for.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight());
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sets the starting selection behaviour and turns off the grid, which QTableView shows by
    // default.
    SetExtendedStyle(0);

    // The cache holds row numbers, so the selection's own signal is not enough: rows inserted
    // above a selected row shift its number, and a model reset drops the selection without that
    // signal. The connections come after setModel, which creates the selection model.
    const auto forget = [this] { m_selectedRangesValid = false; };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, forget);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(m_model, &QAbstractItemModel::modelReset, this, forget);
}

CListCtrl::~CListCtrl() = default;

// A column equal to the count appends. A negative width leaves the header's default width in
// place.
int CListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    if (column < 0 || column > columnCount()) {
        return -1;
    }
    m_model->insertColumn(column, heading, alignmentOf(format));
    if (width >= 0) {
        horizontalHeader()->resizeSection(column, width);
    }
    return column;
}

int CListCtrl::columnCount() const {
    return m_model->columnCount();
}

int CListCtrl::GetColumnWidth(int column) const {
    return horizontalHeader()->sectionSize(column);
}

// Replaces the whole set of extended styles, so a caller who wants to keep one passes it again.
void CListCtrl::SetExtendedStyle(unsigned styles) {
    m_extendedStyle = styles;
    const bool fullRow = (styles & LVS_EX_FULLROWSELECT) != 0;
    setSelectionBehavior(fullRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setShowGrid((styles & LVS_EX_GRIDLINES) != 0);
    viewport()->update();
}

int CListCtrl::InsertItem(int item, const QString& text) {
    return insertItems(item, {QStringList{text}});
}

// A position beyond the end means the end, while a negative one is refused. The rows go in as one
// batch, so the view is notified once and not for each row. The result is the index of the first
// new row.
int CListCtrl::insertItems(int item, const QList<QStringList>& rows) {
    if (item < 0) {
        return -1;
    }
    item = std::min(item, GetItemCount());
    std::vector<ReportListModel::Row> cells;
    cells.reserve(static_cast<size_t>(rows.size()));
    for (const QStringList& texts : rows) {
        // A row without texts still gets its first cell.
        ReportListModel::Row row(static_cast<size_t>(std::max<qsizetype>(texts.size(), 1)));
        for (qsizetype column = 0; column < texts.size(); ++column) {
            row[static_cast<size_t>(column)].text = texts[column];
        }
        cells.push_back(std::move(row));
    }
    m_model->insertRowCells(item, std::move(cells));
    return item;
}

bool CListCtrl::SetItemText(int item, int subItem, const QString& text) {
    ReportListModel::Cell* cell = m_model->cellFor(item, subItem);
    if (cell == nullptr) {
        return false;
    }
    cell->text = text;
    m_model->cellChanged(item, subItem);
    return true;
}

QString CListCtrl::GetItemText(int item, int subItem) const {
    const ReportListModel::Cell* cell = m_model->cellAt(item, subItem);
    return cell != nullptr ? cell->text : QString();
}

bool CListCtrl::setItemBytes(int item, int subItem, const QByteArray& bytes) {
    ReportListModel::Cell* cell = m_model->cellFor(item, subItem);
    if (cell == nullptr) {
        return false;
    }
    cell->bytes = bytes;
    return true;
}

QByteArray CListCtrl::itemBytes(int item, int subItem) const {
    const ReportListModel::Cell* cell = m_model->cellAt(item, subItem);
    return cell != nullptr ? cell->bytes : QByteArray();
}

bool CListCtrl::DeleteAllItems() {
    m_model->clear();
    return true;
}

int CListCtrl::GetItemCount() const {
    return m_model->rowCount();
}

// Rebuilds the cache when it is stale. The ranges come out in ascending order with gaps between
// them, which the binary search in nextSelected needs. The reference shows new contents after the
// next rebuild, so it should not be kept across changes.
const std::vector<std::pair<int, int>>& CListCtrl::selectedRanges() const {
    if (m_selectedRangesValid) {
        return m_selectedRanges;
    }
    // A row counts as selected when its first cell is, which holds with and without full-row select.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.left() == 0) {
            ranges.emplace_back(range.top(), range.bottom());
        }
    }
    std::sort(ranges.begin(), ranges.end());
    m_selectedRanges.clear();
    for (const auto& range : ranges) {
        // Ranges that overlap or touch are joined: (2,4), (5,7), (6,6) and (10,10) become (2,7)
        // and (10,10). The larger end is taken because a range may lie inside the one before it,
        // as (6,6) does here.
        if (!m_selectedRanges.empty() && range.first <= m_selectedRanges.back().second + 1) {
            m_selectedRanges.back().second = std::max(m_selectedRanges.back().second, range.second);
        } else {
            m_selectedRanges.push_back(range);
        }
    }
    m_selectedRangesValid = true;
    return m_selectedRanges;
}

void CListCtrl::setRowToolTip(std::function<QString(int row)> toolTip) {
    m_model->rowToolTip = std::move(toolTip);
}

int CListCtrl::GetSelectedCount() const {
    int count = 0;
    for (const auto& [first, last] : selectedRanges()) {
        // Both ends are included: (2,7) and (10,10) count 6 + 1 = 7 rows.
        count += last - first + 1;
    }
    return count;
}

// Start with -1 and pass each result back in to visit the selected rows in order; -1 means there
// are no more. With the ranges (2,7) and (10,10), -1 gives 2, 4 gives 5, 7 gives 10, and 10 gives
// -1.
int CListCtrl::nextSelected(int after) const {
    const auto& ranges = selectedRanges();
    // The first range that ends after the row.
    const auto range = std::upper_bound(
        ranges.begin(), ranges.end(), after,
        [](int row, const std::pair<int, int>& candidate) { return row < candidate.second; });
    return range == ranges.end() ? -1 : std::max(range->first, after + 1);
}

// A point on no cell counts as clickable, so QTableView gets that press and handles it in its
// usual way.
bool CListCtrl::clickableAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    return !index.isValid() || index.column() == 0 || (m_extendedStyle & LVS_EX_FULLROWSELECT) != 0;
}

void CListCtrl::mousePressEvent(QMouseEvent* event) {
    // Stored before the early return below, so a press on an inert cell still ends in mouseClicked
    // when the button is released.
    m_leftPressed = event->button() == Qt::LeftButton;
    if (!clickableAt(event->position().toPoint())) {
        // Only the first column of a row can be clicked: elsewhere is empty space.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            // With Ctrl or Shift held the selection stays, since those keys are used to build on
            // it.
            clearSelection();
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so the selection is up to date when mouseClicked is emitted. The
    // flag is cleared before the signal because a slot may run an event loop of its own, for
    // instance in a message box.
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        m_leftPressed = false;
        emit mouseClicked();
    }
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is not a click of its own; Qt turns it into a press when it lands
    // elsewhere, which sets the flag again.
    m_leftPressed = false;
    QTableView::mouseDoubleClickEvent(event);
}

int CListCtrl::rowHeight() const {
    return fontMetrics().height() + ROW_PADDING;
}

void CListCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The row height is fixed, so rows do not follow a new font by themselves.
        verticalHeader()->setDefaultSectionSize(rowHeight());
    }
    QTableView::changeEvent(event);
}

// Keeps the cursor in the first column, whose cell decides in selectedRanges() whether a row is
// selected.
QModelIndex CListCtrl::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    switch (cursorAction) {
        case MoveLeft:
        case MoveRight: {
            // Left and right scroll the columns; the cursor stays on its row's first cell.
            QScrollBar* bar = horizontalScrollBar();
            bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
            return currentIndex();
        }
        case MoveHome:
            return m_model->index(0, 0);
        // In an empty list Home and End both give an invalid index, since neither row 0 nor row -1
        // exists.
        case MoveEnd:
            return m_model->index(GetItemCount() - 1, 0);
        default: {
            const QModelIndex index = QTableView::moveCursor(cursorAction, modifiers);
            return index.isValid() ? index.siblingAtColumn(0) : index;
        }
    }
}

ReportHeader::ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setStretchLastSection(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // mouseMoveEvent needs the moves made with no button held, to change the cursor over a
    // collapsed column.
    setMouseTracking(true);
}

// Finds the zero-width column whose divider is at the position or up to the grip margin left of
// it, and returns its logical index or -1. With a margin of 4 and a collapsed column at 100,
// positions 100 to 104 match, while 99 is left to QHeaderView for resizing the column before it.
int ReportHeader::collapsedSectionAt(int position) const {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    int found = -1;
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        // A hidden section also reports size 0 but must not be opened by dragging, so it is ruled
        // out first.
        if (isSectionHidden(section) || sectionSize(section) != 0) {
            continue;
        }
        const int edge = sectionViewportPosition(section);
        if (position >= edge && position <= edge + grip) {
            found = section;  // of several on one divider, the last one opens
        }
    }
    return found;
}

void ReportHeader::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    const int section = event->button() == Qt::LeftButton ? collapsedSectionAt(x) : -1;
    if (section < 0) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // The press is kept from QHeaderView, which could start a resize or a click of its own with
    // it. While m_opening is set, moves and the release are handled here as well.
    m_opening = section;
    m_openingFrom = x;
    event->accept();
}

void ReportHeader::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (m_opening >= 0) {
        // The column starts at zero width, so the distance dragged is its new width: pressed at
        // 102 and moved to 150 gives 48. Left of the starting point it stays closed.
        resizeSection(m_opening, std::max(0, x - m_openingFrom));
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
    // While a button is held, QHeaderView may be dragging, so the cursor is left to it.
    if (event->buttons() == Qt::NoButton) {
        if (collapsedSectionAt(x) >= 0) {
            setCursor(Qt::SplitHCursor);
            // Remembers that the cursor was set here, so that leaving the divider removes this one
            // and not a cursor that QHeaderView set.
            m_showingOpenCursor = true;
        } else if (m_showingOpenCursor) {
            unsetCursor();
            m_showingOpenCursor = false;
        }
    }
}

void ReportHeader::mouseReleaseEvent(QMouseEvent* event) {
    // The width was already set during the drag, so only the state is dropped. QHeaderView did not
    // see the press and does not get the release either.
    if (m_opening >= 0) {
        m_opening = -1;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// Steps through the selected rows as often as there are any and keeps the last one: with rows 2
// and 5 selected, row goes from -1 to 2 to 5. Without a selection the loop does not run and the
// result is -1.
int lastSelectedRow(const CListCtrl& list) {
    int row = -1;
    for (int count = list.GetSelectedCount(); count > 0; --count) {
        row = list.nextSelected(row);
    }
    return row;
}

}  // namespace corvelle
