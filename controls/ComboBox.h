#pragma once

#include <QComboBox>

namespace corvelle {

// An editable drop-down combo box. With the sort style, strings added without a position go to their
// place in case-insensitive order; strings inserted at a position stay there.
class CComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CComboBox(bool sorted = false, QWidget* parent = nullptr);

    // Returns the index the string got.
    int AddString(const QString& text);
    // index -1 appends. Returns the index the string got, or -1 when the index is beyond the list.
    int InsertString(int index, const QString& text);
    // Selects the entry (its text shows in the edit field); -1 clears the selection. Returns the index,
    // or -1 when it does not exist.
    int SetCurSel(int index);
    int GetCurSel() const { return currentIndex(); }
    int GetCount() const { return count(); }
    QString GetLBText(int index) const { return itemText(index); }

private:
    bool m_sorted;
};

}  // namespace corvelle
