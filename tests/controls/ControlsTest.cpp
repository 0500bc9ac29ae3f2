/*
 * Exercises the list and combo box controls by calling their methods and sending them mouse and
 * key events, then reading back what they hold and show. Most list tests share a fixture that
 * builds and shows a fresh three-column list; a test adds its rows before it clicks, because click
 * positions are worked out from the laid-out cells. Selections are read by walking from one
 * selected row to the next. Parameterised suites cover insertion order, dragging the divider of a
 * zero-width column and full-row selection. The combo box tests build their own boxes.
 */
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "controls/ComboBox.h"
#include "controls/ListCtrl.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// The list as the Local flash page sets it up: a hidden third column of full paths.
class ReportList : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(420, 300);
        // The widths add up to 280 in a list 420 wide, so the columns fit without sideways
        // scrolling and the last divider lies at x = 280, which the drag test relies on.
        list.InsertColumn(0, QStringLiteral("File Name"), LVCFMT_LEFT, 180);
        list.InsertColumn(1, QStringLiteral("File Size"), LVCFMT_RIGHT, 100);
        list.InsertColumn(2, QStringLiteral("File Path"), LVCFMT_LEFT, 0);
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.show();
        // Cell rectangles and header positions are read later, so the window has to be on screen
        // first; a failed assertion here keeps googletest from running the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    void addRows(int count) {
        for (int row = 0; row < count; ++row) {
            // Rows go in at their own number, so this suits an empty list. Row 3 gets "movie3.swf"
            // and the size "300"; column 2 stays unset.
            const int at = list.InsertItem(row, QStringLiteral("movie%1.swf").arg(row));
            list.SetItemText(at, 1, QString::number(row * 100));
        }
    }

    QPoint cellCentre(int row, int column) const {
        // visualRect answers in viewport coordinates, which is why click() sends its event to the
        // viewport and not to the list itself. The row must exist and lie in view.
        return list.visualRect(list.model()->index(row, column)).center();
    }

    void click(int row, int column = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, cellCentre(row, column));
    }

    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        // Starting at -1 means before the first row. Each call looks beyond the row it is given
        // and ends the walk with -1, so the rows come out in ascending order whatever order they
        // were clicked in.
        for (int row = list.nextSelected(-1); row != -1; row = list.nextSelected(row)) {
            rows.push_back(row);
        }
        return rows;
    }

    CListCtrl list;
};

// One InsertItem call and the row number it must return, which differs from the index asked for
// when the row is appended, and is -1 when it is refused.
struct InsertStep {
    int index;
    const char* text;
    int result;
};

// The steps run in order on one list; rows holds the texts expected from top to bottom once they
// are all done.
struct InsertCase {
    const char* name;
    std::vector<InsertStep> steps;
    std::vector<const char*> rows;
};

class ListInsertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(ListInsertion, PutsEachRowBeforeTheRowAtItsIndex) {
    CListCtrl list;
    list.InsertColumn(0, QStringLiteral("Name"));
    for (const InsertStep& step : GetParam().steps) {
        EXPECT_EQ(list.InsertItem(step.index, QString::fromUtf8(step.text)), step.result) << step.text;
    }
    // This has to stop the test on a mismatch, since the loop below uses the list's row count to
    // index the expected rows.
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(GetParam().rows.size()));
    for (int row = 0; row < list.GetItemCount(); ++row) {
        EXPECT_EQ(list.GetItemText(row, 0), QString::fromUtf8(GetParam().rows[static_cast<size_t>(row)]))
            << row;
    }
}

// In the middle case "a" is row 0 and "c" row 1, then "b" at index 1 pushes "c" down to row 2.
// Index 7 in a list of one row appends at row 1, while -1 inserts nothing and leaves the count
// alone.
INSTANTIATE_TEST_SUITE_P(
    Orders, ListInsertion,
    ::testing::Values(InsertCase{"AtTheTop", {{0, "a", 0}, {0, "b", 0}, {0, "c", 0}}, {"c", "b", "a"}},
                      InsertCase{"AtTheEnd", {{0, "a", 0}, {1, "b", 1}, {2, "c", 2}}, {"a", "b", "c"}},
                      InsertCase{"InTheMiddle", {{0, "a", 0}, {1, "c", 1}, {1, "b", 1}}, {"a", "b", "c"}},
                      InsertCase{"BeyondTheEndAppends", {{0, "a", 0}, {7, "b", 1}}, {"a", "b"}},
                      InsertCase{"NegativeIsRefused", {{0, "a", 0}, {-1, "b", -1}}, {"a"}}),
    [](const ::testing::TestParamInfo<InsertCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ReportList, KeepsTextsAndBytesPerCell) {
    addRows(3);
    // The bytes 0xff, 0xfe and 0x80 do not form valid UTF-8 here, so a trip through QString could
    // not bring them back. The cell therefore carries the raw bytes beside its readable text, and
    // setting one must not disturb the other.
    const QByteArray path("/cache/\xff\xfe odd \x80name.swf");
    EXPECT_TRUE(list.SetItemText(1, 2, QStringLiteral("/cache/?? odd ?name.swf")));
    EXPECT_TRUE(list.setItemBytes(1, 2, path));
    EXPECT_EQ(list.itemBytes(1, 2), path);
    EXPECT_EQ(list.model()->index(1, 2).data(LIST_BYTES_ROLE).toByteArray(), path);
    EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("/cache/?? odd ?name.swf"));
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("200"));
    EXPECT_EQ(list.GetItemText(0, 2), QString());
    // Rows and columns both run from 0 to 2, so index 3 is the first one out of range on either
    // side.
    EXPECT_FALSE(list.SetItemText(3, 0, QStringLiteral("no such row")));
    EXPECT_FALSE(list.SetItemText(0, 3, QStringLiteral("no such column")));
}

TEST_F(ReportList, InsertsABatchOfRowsInOneStep) {
    addRows(2);
    // Both new rows go before the old row 1, giving movie0, a, b, movie1, and the call returns the
    // first new row. The second entry has one text for three columns, so a row may be shorter than
    // the list is wide.
    EXPECT_EQ(list.insertItems(1, {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b")}}), 1);
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("movie0.swf"));
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("a"));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("1"));
    EXPECT_EQ(list.GetItemText(2, 0), QStringLiteral("b"));
    EXPECT_EQ(list.GetItemText(3, 0), QStringLiteral("movie1.swf"));
}

TEST_F(ReportList, HasHeadingsWidthsAndAlignments) {
    ASSERT_EQ(list.columnCount(), 3);
    const QAbstractItemModel& model = *list.model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("File Size"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("File Path"));
    EXPECT_EQ(list.GetColumnWidth(0), 180);
    EXPECT_EQ(list.GetColumnWidth(1), 100);
    EXPECT_EQ(list.GetColumnWidth(2), 0);
    // A width of 0 is not the same as a section hidden in Qt: the section must still count as
    // shown so that the user can drag it open.
    EXPECT_FALSE(list.horizontalHeader()->isSectionHidden(2));
    addRows(1);
    // The role also carries the vertical alignment, so the mask keeps just the horizontal part for
    // the comparison.
    const auto alignment = [&](int column) {
        return model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignLeft);
    EXPECT_EQ(alignment(1), Qt::AlignRight);
    // With three columns the next free index is 3; a column beyond that is refused, unlike a row
    // beyond the end, which is appended.
    EXPECT_EQ(list.InsertColumn(5, QStringLiteral("Too far")), -1);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    // Qt keeps the button that caused an event apart from the buttons held during it. A move is
    // caused by none, so the held button travels in the other argument; on release that argument
    // is already empty.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

struct DividerDrag {
    int start;     // from the divider between the second and the third (hidden) column
    int distance;  // to the right
    int secondWidth;
    int thirdWidth;
};

// ReportList is already a googletest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class HiddenColumn : public ReportList, public ::testing::WithParamInterface<DividerDrag> {};

// Just right of the last divider is the grip of the column of width 0, which a drag opens; just left of
// it is the grip of the column before.
TEST_P(HiddenColumn, OpensByDraggingItsDivider) {
    const DividerDrag& drag = GetParam();
    QWidget* header = list.horizontalHeader()->viewport();
    const int divider = list.horizontalHeader()->sectionViewportPosition(2);
    ASSERT_EQ(divider, 280);
    const int y = header->height() / 2;
    const QPoint from(divider + drag.start, y);
    sendMouse(header, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The drag goes in two moves, as a hand would make it. For the first case the pointer is
    // pressed at 281 and passes 311 on its way to 341, so the third column opens from 0 to 60.
    sendMouse(header, QEvent::MouseMove, from + QPoint(drag.distance / 2, 0), Qt::LeftButton);
    sendMouse(header, QEvent::MouseMove, from + QPoint(drag.distance, 0), Qt::LeftButton);
    sendMouse(header, QEvent::MouseButtonRelease, from + QPoint(drag.distance, 0), Qt::NoButton);
    EXPECT_EQ(list.GetColumnWidth(1), drag.secondWidth);
    EXPECT_EQ(list.GetColumnWidth(2), drag.thirdWidth);
}

// The second case presses at 279 and ends at 319, so the 40 pixels go to the second column, 100 to
// 140, and the third stays shut.
INSTANTIATE_TEST_SUITE_P(Grips, HiddenColumn,
                         ::testing::Values(DividerDrag{1, 60, 100, 60}, DividerDrag{-1, 40, 140, 0}));

TEST_F(ReportList, SignalsMouseClicksButNotKeyboardMoves) {
    addRows(6);
    QSignalSpy clicks(&list, &CListCtrl::mouseClicked);

    click(2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(selectedRows(), std::vector<int>{2});

    // Two steps down from row 2 select row 4, yet the click count must stay at 1: the selection
    // changing is not enough to raise the signal.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{4});
    EXPECT_EQ(clicks.count(), 1);

    // A click on the empty space below the rows is a click too; it leaves nothing selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(50, list.viewport()->height() - 5));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(list.nextSelected(-1), -1);
}

TEST_F(ReportList, FindsSeveralSelectedRowsInOrder) {
    addRows(8);
    click(5);
    click(1, 0, Qt::ControlModifier);
    click(6, 0, Qt::ControlModifier);
    click(7, 0, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedCount(), 4);
    // The rows were clicked as 5, 1, 6, 7 but are reported from the top. The outer parentheses
    // stop the macro from taking the commas in the braces as separators between its arguments.
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 5, 6, 7}));
    EXPECT_EQ(list.nextSelected(5), 6);
    EXPECT_EQ(list.nextSelected(7), -1);

    // A plain click drops the earlier selection and sets the anchor; the Shift click then selects
    // everything from row 2 to row 4.
    click(2);
    click(4, 0, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(list.GetSelectedCount(), 3);
}

TEST_F(ReportList, ForgetsEveryRowAndTheSelection) {
    addRows(4);
    click(1);
    ASSERT_EQ(list.GetSelectedCount(), 1);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(list.nextSelected(-1), -1);
    // Row 0 is free again after clearing, so the list can be filled anew.
    EXPECT_EQ(list.InsertItem(0, QStringLiteral("again")), 0);
}

// Without full-row select only the first column of a row answers a click.
class FullRowSelect : public ReportList, public ::testing::WithParamInterface<std::pair<bool, int>> {};

TEST_P(FullRowSelect, DecidesWhereARowCanBeClicked) {
    const auto [fullRow, column] = GetParam();
    // This replaces the styles from SetUp instead of adding to them, so the grid-lines choice
    // really turns full-row selection off.
    list.SetExtendedStyle(fullRow ? LVS_EX_FULLROWSELECT : LVS_EX_GRIDLINES);
    addRows(3);
    // Selecting row 0 first shows what the second click does: where it misses, row 0 must lose its
    // selection too, so the expected result is empty and not {0}.
    click(0);
    click(1, column);
    const bool expectSelected = fullRow || column == 0;
    EXPECT_EQ(selectedRows(), expectSelected ? std::vector<int>{1} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Styles, FullRowSelect,
                         ::testing::Values(std::pair{true, 0}, std::pair{true, 1}, std::pair{false, 0},
                                           std::pair{false, 1}));

TEST(ComboBox, SortsAddedStringsButKeepsInsertedOnesWhereTheyAre) {
    CComboBox combo(true);
    EXPECT_EQ(combo.InsertString(0, QStringLiteral("zeta.example")), 0);
    EXPECT_EQ(combo.InsertString(1, QStringLiteral("alpha.example")), 1);
    // Index -1 means at the end here, and index 9 with three entries is refused; the list control
    // treats both the other way round.
    EXPECT_EQ(combo.InsertString(-1, QStringLiteral("Mid.example")), 2);
    EXPECT_EQ(combo.InsertString(9, QStringLiteral("nowhere")), -1);
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetLBText(0), QStringLiteral("zeta.example"));
    EXPECT_EQ(combo.GetLBText(1), QStringLiteral("alpha.example"));
    EXPECT_EQ(combo.GetLBText(2), QStringLiteral("Mid.example"));

    CComboBox sorted(true);
    // The sorted order ignores case: "Bravo" lands between "alpha" and "charlie", where a
    // comparison of character codes would put it first.
    for (const char* text : {"delta", "Bravo", "alpha", "charlie"}) {
        sorted.AddString(QString::fromUtf8(text));
    }
    EXPECT_EQ(sorted.GetLBText(0), QStringLiteral("alpha"));
    EXPECT_EQ(sorted.GetLBText(1), QStringLiteral("Bravo"));
    EXPECT_EQ(sorted.GetLBText(2), QStringLiteral("charlie"));
    EXPECT_EQ(sorted.GetLBText(3), QStringLiteral("delta"));
}

TEST(ComboBox, ShowsTheSelectedEntryAndNothingBefore) {
    CComboBox combo(true);
    combo.InsertString(0, QStringLiteral("http://first.example/"));
    combo.InsertString(1, QStringLiteral("http://second.example/"));
    // QComboBox by itself makes the first entry added to an empty box current, so an unset
    // selection after two insertions has to be kept up by the control.
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.currentText(), QString());
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("http://first.example/"));
    // Index 5 is out of range for two entries; the call returns -1 and also clears the selection
    // made just before.
    EXPECT_EQ(combo.SetCurSel(5), -1);
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST(ComboBox, DoesNotAddTheTypedTextOnEnter) {
    CComboBox combo(true);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("typed.example"));
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    // An editable QComboBox by default adds typed text to its entries on Return; this one must
    // keep the text in the edit field alone.
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed.example"));
}

}  // namespace
}  // namespace corvelle
