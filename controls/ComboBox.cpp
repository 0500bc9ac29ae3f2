#include "controls/ComboBox.h"

namespace corvelle {
namespace {

// A combo box that had nothing selected keeps it so, and its edit field keeps what was typed (Qt would
// select the first entry put into an empty box).
void insertKeepingSelection(QComboBox& combo, int index, const QString& text) {
    const bool noSelection = combo.currentIndex() == -1;
    const QString typed = combo.currentText();
    combo.insertItem(index, text);
    if (noSelection && combo.currentIndex() != -1) {
        combo.setCurrentIndex(-1);
        combo.setEditText(typed);
    }
}

}  // namespace

CComboBox::CComboBox(bool sorted, QWidget* parent) : QComboBox(parent), m_sorted(sorted) {
    setEditable(true);
    // Enter must not add the typed text to the list, and typing must not complete from it.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

int CComboBox::AddString(const QString& text) {
    int index = count();
    if (m_sorted) {
        // After the entries that compare equal, so that equal strings keep the order they came in.
        index = 0;
        while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    insertKeepingSelection(*this, index, text);
    return index;
}

int CComboBox::InsertString(int index, const QString& text) {
    if (index == -1) {
        index = count();
    }
    if (index < 0 || index > count()) {
        return -1;
    }
    insertKeepingSelection(*this, index, text);
    return index;
}

int CComboBox::SetCurSel(int index) {
    if (index < -1 || index >= count()) {
        setCurrentIndex(-1);
        return -1;
    }
    setCurrentIndex(index);
    return index;
}

}  // namespace corvelle
