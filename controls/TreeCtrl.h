#pragma once

#include <cstdint>
#include <functional>

#include <QTreeView>

namespace corvelle {

class CImageList;
class TreeItemModel;

// A tree item. The null handle names no item.
enum class HTREEITEM : std::uintptr_t {};
inline constexpr HTREEITEM TVI_ROOT{static_cast<std::uintptr_t>(-0x10000)};

// Marks an item whose label is asked for (getDispInfo) each time it is shown.
struct TextCallback {};
inline constexpr TextCallback LPSTR_TEXTCALLBACK{};

// Which image list SetImageList sets.
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;

// A tree view of top-level items, each with a label (fixed or supplied on demand), images from an image
// list and a pointer of data. The selection is one item, the caret; changing it, by the user or by
// SelectItem, first asks selChanging (which may veto it) and then tells selChanged.
class CTreeCtrl : public QTreeView {
    Q_OBJECT

public:
    explicit CTreeCtrl(QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    // Appends an item after the last one. Returns its handle.
    HTREEITEM InsertItem(const QString& text, void* itemData = nullptr);
    HTREEITEM InsertItem(TextCallback, void* itemData);
    bool SetItemImage(HTREEITEM item, int image, int selectedImage);
    void* GetItemData(HTREEITEM item) const;
    QString GetItemText(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;  // the first item
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    QRect GetItemRect(HTREEITEM item) const;  // in the viewport's coordinates

    HTREEITEM GetSelectedItem() const;
    // Makes the item the caret, through selChanging and selChanged. False when the item does not exist
    // or the change was vetoed; selecting the item that is selected already changes and tells nothing.
    bool SelectItem(HTREEITEM item);

    // The normal list gives every item its image; the state list is kept for items with a state image,
    // which this tree does not give, so nothing draws from it.
    void SetImageList(const CImageList* images, int which);
    const CImageList* GetImageList(int which) const;

    // Underlines the label under the mouse pointer.
    void setHotTracking(bool on);

    // Answers true to keep the old selection.
    std::function<bool(HTREEITEM oldItem, HTREEITEM newItem)> selChanging;
    std::function<void(HTREEITEM oldItem, HTREEITEM newItem)> selChanged;
    // The label of an item inserted with LPSTR_TEXTCALLBACK.
    std::function<QString(HTREEITEM item, void* itemData)> getDispInfo;

private:
    friend class TreeItemModel;
    friend class TreeSelectionModel;

    QModelIndex indexOf(HTREEITEM item) const;
    HTREEITEM itemAt(const QModelIndex& index) const;
    bool allowChange(const QModelIndex& from, const QModelIndex& to);
    void tellChange(const QModelIndex& from, const QModelIndex& to);

    TreeItemModel* m_model;
    const CImageList* m_normalImages = nullptr;
    const CImageList* m_stateImages = nullptr;
};

}  // namespace corvelle
