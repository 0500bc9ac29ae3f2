/*
 * Shows a flat list of items in a tree view and gives it caret rules of its own. Callers name
 * items by handle, which the model turns into a row and back. A click and SelectItem both reach
 * the selection model's setCurrentIndex, which asks selChanging, moves the caret, then has the
 * affected images redrawn and calls selChanged. Fixed labels come from the model, the others from
 * getDispInfo whenever they are needed, and images from the normal image list.
 */
#include "controls/TreeCtrl.h"

#include <vector>

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include "controls/ImageList.h"

namespace corvelle {

// Rows are appended and not removed or reordered, so an item keeps both its row and its handle.
class TreeItemModel : public QAbstractListModel {
public:
    struct Item {
        HTREEITEM handle;
        QString text;
        bool textCallback = false;
        int image = -1;
        int selectedImage = -1;
        void* data = nullptr;
    };

    explicit TreeItemModel(CTreeCtrl& tree) : QAbstractListModel(&tree), m_tree(tree) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const Item& item = m_items[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            if (!item.textCallback) {
                return item.text;
            }
            return m_tree.getDispInfo ? m_tree.getDispInfo(item.handle, item.data) : QString();
        }
        if (role == Qt::DecorationRole && m_tree.m_normalImages != nullptr) {
            // The image depends on the selection, which the view does not know, so tellChange has
            // to announce the rows whose selection changed.
            const bool selected =
                m_tree.selectionModel() != nullptr && m_tree.selectionModel()->isSelected(index);
            const QPixmap image = m_tree.m_normalImages->image(selected ? item.selectedImage : item.image);
            return image.isNull() ? QVariant() : QVariant(image);
        }
        return {};
    }

    HTREEITEM append(const QString& text, bool textCallback, void* data) {
        // Counting starts at 1, because 0 is the null handle that names no item.
        const auto handle = HTREEITEM{++m_lastHandle};
        // The new row's number is the present count: with 3 items, row 3 is announced. Qt requires
        // this before the vector grows.
        beginInsertRows(QModelIndex(), rowCount(), rowCount());
        m_items.push_back(Item{handle, text, textCallback, -1, -1, data});
        endInsertRows();
        return handle;
    }

    int rowOf(HTREEITEM handle) const {
        for (size_t row = 0; row < m_items.size(); ++row) {
            if (m_items[row].handle == handle) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }

    // Null for a row out of range, including the -1 that rowOf gives for an unknown handle. The
    // pointer lasts only until the next append, which may move the vector's storage.
    Item* itemAt(int row) {
        return row >= 0 && row < rowCount() ? &m_items[static_cast<size_t>(row)] : nullptr;
    }
    const Item* itemAt(int row) const {
        return row >= 0 && row < rowCount() ? &m_items[static_cast<size_t>(row)] : nullptr;
    }

    void imagesChanged(int row) { emit dataChanged(index(row), index(row), {Qt::DecorationRole}); }

private:
    CTreeCtrl& m_tree;
    std::vector<Item> m_items;
    std::uintptr_t m_lastHandle = 0;
};

// The tree's selection is its caret alone. A change of the caret asks the tree first and tells it after;
// a veto leaves caret and selection as they were, whatever the view asked for.
class TreeSelectionModel : public QItemSelectionModel {
public:
    TreeSelectionModel(QAbstractItemModel* model, CTreeCtrl& tree)
        : QItemSelectionModel(model, &tree), m_tree(tree) {}

    void setCurrentIndex(const QModelIndex& index, SelectionFlags) override {
        const QModelIndex old = currentIndex();
        // An invalid index would clear the caret, so it is ignored like a change to the same item,
        // without asking the hooks.
        if (index == old || !index.isValid()) {
            return;
        }
        if (!m_tree.allowChange(old, index)) {
            return;
        }
        // The caller's flags are replaced, so that the selection moves together with the caret.
        QItemSelectionModel::setCurrentIndex(index, ClearAndSelect);
        m_tree.tellChange(old, index);
    }

    // Whatever selection is requested, the caret is selected again; after a vetoed click the old
    // item therefore stays highlighted. Without a caret the selection is emptied.
    void select(const QItemSelection&, SelectionFlags) override {
        const QModelIndex caret = currentIndex();
        QItemSelectionModel::select(caret.isValid() ? QItemSelection(caret, caret) : QItemSelection(),
                                    ClearAndSelect);
    }

private:
    CTreeCtrl& m_tree;
};

namespace {

class HotTrackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool tracking = false;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (tracking && (option->state & QStyle::State_MouseOver)) {
            option->font.setUnderline(true);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
        }
    }
};

}  // namespace

CTreeCtrl::CTreeCtrl(QWidget* parent) : QTreeView(parent), m_model(new TreeItemModel(*this)) {
    setModel(m_model);
    QItemSelectionModel* plain = selectionModel();
    setSelectionModel(new TreeSelectionModel(m_model, *this));
    // setSelectionModel does not delete the model it replaces, here the one setModel created, so
    // that is done by hand once the view has let go of it.
    delete plain;
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    // The view does not own its delegate; the parent given here does. setHotTracking casts
    // itemDelegate() back to this type, so no other delegate may take its place.
    setItemDelegate(new HotTrackDelegate(this));
}

CTreeCtrl::~CTreeCtrl() = default;

HTREEITEM CTreeCtrl::InsertItem(const QString& text, void* itemData) {
    return m_model->append(text, false, itemData);
}

HTREEITEM CTreeCtrl::InsertItem(TextCallback, void* itemData) {
    return m_model->append(QString(), true, itemData);
}

bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    const int row = m_model->rowOf(item);
    TreeItemModel::Item* entry = m_model->itemAt(row);
    if (entry == nullptr) {
        return false;
    }
    entry->image = image;
    entry->selectedImage = selectedImage;
    m_model->imagesChanged(row);
    return true;
}

void* CTreeCtrl::GetItemData(HTREEITEM item) const {
    const TreeItemModel::Item* entry = m_model->itemAt(m_model->rowOf(item));
    return entry != nullptr ? entry->data : nullptr;
}

QString CTreeCtrl::GetItemText(HTREEITEM item) const {
    // Reading through the model makes a callback item ask getDispInfo here too; an unknown handle
    // gives an empty string.
    return indexOf(item).data(Qt::DisplayRole).toString();
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return itemAt(m_model->index(0));
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    const int row = m_model->rowOf(item);
    // The check matters: an unknown handle has row -1, and -1 + 1 = 0 would name the first item.
    // After the last item the index is invalid, which itemAt turns into the null handle.
    return row < 0 ? HTREEITEM{} : itemAt(m_model->index(row + 1));
}

QRect CTreeCtrl::GetItemRect(HTREEITEM item) const {
    return visualRect(indexOf(item));
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return itemAt(selectionModel()->currentIndex());
}

bool CTreeCtrl::SelectItem(HTREEITEM item) {
    const QModelIndex index = indexOf(item);
    if (!index.isValid()) {
        return false;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // A veto shows only in the caret not having moved. Selecting the present caret again compares
    // equal, so it counts as success.
    return selectionModel()->currentIndex() == index;
}

void CTreeCtrl::SetImageList(const CImageList* images, int which) {
    if (which == TVSIL_NORMAL) {
        // Only the pointer is kept, so the list must outlive its use here or be replaced by null
        // first.
        m_normalImages = images;
        if (images != nullptr && images->isCreated()) {
            setIconSize(images->imageSize());
        }
        viewport()->update();
    } else if (which == TVSIL_STATE) {
        m_stateImages = images;
    }
}

const CImageList* CTreeCtrl::GetImageList(int which) const {
    return which == TVSIL_NORMAL ? m_normalImages : which == TVSIL_STATE ? m_stateImages : nullptr;
}

void CTreeCtrl::setHotTracking(bool on) {
    static_cast<HotTrackDelegate*>(itemDelegate())->tracking = on;
    setMouseTracking(on);
    // Qt marks the row under the pointer with State_MouseOver, which the delegate tests, only
    // while the viewport tracks hovering.
    viewport()->setAttribute(Qt::WA_Hover, on);
}

QModelIndex CTreeCtrl::indexOf(HTREEITEM item) const {
    const int row = m_model->rowOf(item);
    return row < 0 ? QModelIndex() : m_model->index(row);
}

HTREEITEM CTreeCtrl::itemAt(const QModelIndex& index) const {
    const TreeItemModel::Item* entry = index.isValid() ? m_model->itemAt(index.row()) : nullptr;
    return entry != nullptr ? entry->handle : HTREEITEM{};
}

bool CTreeCtrl::allowChange(const QModelIndex& from, const QModelIndex& to) {
    // The hook answers true to refuse, hence the negation; without a hook each change is allowed.
    return !selChanging || !selChanging(itemAt(from), itemAt(to));
}

void CTreeCtrl::tellChange(const QModelIndex& from, const QModelIndex& to) {
    // The images of both items depend on the selection.
    if (from.isValid()) {
        m_model->imagesChanged(from.row());
    }
    m_model->imagesChanged(to.row());
    // The caret has already moved, so GetSelectedItem called from the hook returns the new item.
    // The old handle is null when there was no caret before.
    if (selChanged) {
        selChanged(itemAt(from), itemAt(to));
    }
}

}  // namespace corvelle
