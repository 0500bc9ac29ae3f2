/*
 * Runs a dialog that shows one of several pages at a time, chosen in a tree, under a banner with
 * the page's caption. Pages are registered before the window exists; OnInitDialog gives each a
 * tree item, and ActivatePage creates a page's window when it is first needed. A selection passes
 * OnSelChanging, which may refuse it, then OnSelChanged posts an event from which customEvent
 * switches the page. ActivatePage hides the page at currentPage, so its callers update that index
 * only after it returns.
 */
#include "app/PageHostDlg.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>

#include "app/CaptionBanner.h"
#include "app/PageDlg.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

// The tree's label buffer holds 256 characters with the terminator.
constexpr qsizetype LABEL_LIMIT = 255;
constexpr QRgb TREE_IMAGE_MASK = qRgb(0, 128, 128);
constexpr int TREE_IMAGE_WIDTH = 16;

// Carries the page index out of the tree's selection callback, so that the switch, which itself
// selects an item and moves the focus, runs from the event loop.
class ShowPageEvent : public QEvent {
public:
    explicit ShowPageEvent(int page) : QEvent(WM_SHOW_PAGE), index(page) {}
    const int index;
};

class RestoreFocusEvent : public QEvent {
public:
    // The widget may be destroyed before the event arrives; the QPointer is then null and
    // customEvent leaves the focus alone.
    explicit RestoreFocusEvent(QWidget* target) : QEvent(WM_RESTORE_FOCUS), window(target) {}
    const QPointer<QWidget> window;
};

QString fitLabel(const QString& caption) {
    if (caption.size() <= LABEL_LIMIT) {
        return caption;
    }
    QString label = caption.left(LABEL_LIMIT);
    // The cut may fall inside a surrogate pair. With a pair at positions 254 and 255, left() keeps
    // only its first half, which is dropped too, leaving 254 characters.
    if (label.back().isHighSurrogate()) {
        label.chop(1);
    }
    return label;
}

}  // namespace

CPageHostDlg::CPageHostDlg() : CDialog(IDD_PAGE_HOST), title(QStringLiteral("Untitled")) {}

CPageHostDlg::~CPageHostDlg() = default;

bool CPageHostDlg::RegisterPage(CPageDlg& page, const QString& caption) {
    // Tree items are made once, in OnInitDialog, so a page added later would have none. The entry
    // only points to the page, which must outlive the host's use of it.
    if (hasWindow()) {
        return false;
    }
    pages.push_back(std::make_unique<PageEntry>(PageEntry{&page, caption}));
    return true;
}

void CPageHostDlg::SetDialogTitle(const QString& text) {
    title = text;
}

void CPageHostDlg::SetFixedBannerText(const QString& text) {
    fixedBannerText = text;
}

QWidget* CPageHostDlg::createControl(const ControlTemplate& control) {
    if (control.id == IDC_CAPTION_BANNER) {
        auto* caption = new CCaptionBanner;
        // The template's text stands only until the first ActivatePage clears it.
        caption->SetWindowText(QString::fromUtf8(control.text));
        return caption;
    }
    return CDialog::createControl(control);
}

void CPageHostDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TREE, tree);
    DDX_Control(dx, IDC_PAGE_FRAME, frame);
    DDX_Control(dx, IDC_CAPTION_BANNER, banner);
}

bool CPageHostDlg::OnInitDialog() {
    // Comes first because the lines below use tree, frame and banner, which DoDataExchange binds.
    CDialog::OnInitDialog();
    tree->selChanging = [this](HTREEITEM from, HTREEITEM to) { return OnSelChanging(from, to); };
    tree->selChanged = [this](HTREEITEM from, HTREEITEM to) { OnSelChanged(from, to); };
    tree->getDispInfo = [this](HTREEITEM item, void* itemData) { return OnGetDispInfo(item, itemData); };
    tree->setHotTracking(true);

    // Two pixels in from the frame on each side, so that its border stays visible: a frame of 400
    // by 300 leaves 396 by 296 for the page.
    pageRect = frame->geometry().adjusted(2, 2, -2, -2);
    setWindowTitle(title);
    const bool haveImages = imageList.Create(IDB_PAGE_TREE, TREE_IMAGE_WIDTH, TREE_IMAGE_MASK);

    // The banner makes its fonts and background once, at its first paint, so all of this must be
    // set before then. The caption can have the button face colour because the gradient is black
    // at its end.
    banner->textColour = banner->palette().color(QPalette::Button);
    banner->fontWeight = 700;
    banner->fontHeight = 14;
    banner->fontName = QStringLiteral("Verdana");
    banner->SetFixedText(fixedBannerText);

    if (haveImages) {
        tree->SetImageList(&imageList, TVSIL_NORMAL);
        tree->SetImageList(&imageList, TVSIL_STATE);
    }
    for (size_t index = 0; index < pages.size(); ++index) {
        PageEntry* entry = pages[index].get();
        // The item holds no text of its own: the tree asks OnGetDispInfo for it and passes the
        // entry stored here as item data.
        const HTREEITEM item = tree->InsertItem(LPSTR_TEXTCALLBACK, entry);
        // The index in pages is also the image number, so the order of registration decides which
        // picture a page gets.
        tree->SetItemImage(item, static_cast<int>(index), static_cast<int>(index));
        if (item != HTREEITEM{}) {
            pageItems.insert(entry->page, item);
        }
    }
    if (ActivatePage(0)) {
        currentPage = 0;
    }
    ApplySkin(QStringLiteral("skin\\normalstyle\\theme.ini"));
    return true;
}

bool CPageHostDlg::isPageIndex(int index) const {
    return index >= 0 && static_cast<size_t>(index) < pages.size();
}

int CPageHostDlg::indexOf(const PageEntry* entry) const {
    for (size_t index = 0; index < pages.size(); ++index) {
        if (pages[index].get() == entry) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// The result tells whether index named a page. If not, the old page is hidden all the same and the
// caption stays empty.
bool CPageHostDlg::ActivatePage(int index) {
    banner->SetWindowText(QString());
    if (isPageIndex(currentPage) && pages[static_cast<size_t>(currentPage)]->page->hasWindow()) {
        pages[static_cast<size_t>(currentPage)]->page->hide();
    }
    if (!isPageIndex(index)) {
        return false;
    }
    const PageEntry& entry = *pages[static_cast<size_t>(index)];
    banner->SetWindowText(entry.caption);
    CPageDlg* page = entry.page;
    if (!page->hasWindow()) {
        page->Create(page->templateId, this);
    }
    if (page->hasWindow()) {
        page->setGeometry(pageRect);
        page->show();
        page->SetFocus();
    }
    const HTREEITEM item = FindPageItem(page);
    if (item != HTREEITEM{}) {
        // After a click in the tree the item is selected already; this brings the tree into step
        // when the switch comes from OnInitDialog or ActivatePageOf.
        tree->SelectItem(item);
    }
    return true;
}

bool CPageHostDlg::ActivatePageOf(CPageDlg* page) {
    for (size_t index = 0; index < pages.size(); ++index) {
        if (pages[index]->page == page) {
            ActivatePage(static_cast<int>(index));
            currentPage = static_cast<int>(index);
            return true;
        }
    }
    return false;
}

HTREEITEM CPageHostDlg::FindPageItem(CPageDlg* page) const {
    return page != nullptr ? pageItems.value(page, TVI_ROOT) : TVI_ROOT;
}

// True refuses the change. Only the page being left is validated, and only if it has a window.
bool CPageHostDlg::OnSelChanging(HTREEITEM, HTREEITEM) {
    if (validateOnSwitch && isPageIndex(currentPage)) {
        CPageDlg* page = pages[static_cast<size_t>(currentPage)]->page;
        if (page->hasWindow() && !page->UpdateData(true)) {
            // Read after UpdateData, so it is the widget that validation left focused. The focus
            // is set from the event loop, once the tree is done with the selection.
            if (QWidget* focus = QApplication::focusWidget()) {
                QCoreApplication::postEvent(this, new RestoreFocusEvent(focus));
            }
            return true;
        }
    }
    return false;
}

void CPageHostDlg::OnSelChanged(HTREEITEM, HTREEITEM newItem) {
    const auto* entry = static_cast<const PageEntry*>(tree->GetItemData(newItem));
    if (entry == nullptr) {
        return;
    }
    const int index = indexOf(entry);
    // Selecting the current page's item again posts nothing. With page 0 current, the item of page
    // 1 posts index 1, and currentPage becomes 1 only once customEvent has shown that page.
    if (index >= 0 && index != currentPage) {
        QCoreApplication::postEvent(this, new ShowPageEvent(index));
    }
}

QString CPageHostDlg::OnGetDispInfo(HTREEITEM, void* itemData) const {
    const auto* entry = static_cast<const PageEntry*>(itemData);
    return entry != nullptr ? fitLabel(entry->caption) : QString();
}

void CPageHostDlg::customEvent(QEvent* event) {
    if (event->type() == WM_SHOW_PAGE) {
        const int index = static_cast<ShowPageEvent*>(event)->index;
        // The dialog may have lost its window while the event was queued.
        if (hasWindow() && ActivatePage(index)) {
            currentPage = index;
        }
    } else if (event->type() == WM_RESTORE_FOCUS) {
        if (QWidget* window = static_cast<RestoreFocusEvent*>(event)->window) {
            window->setFocus(Qt::OtherFocusReason);
        }
    } else {
        CDialog::customEvent(event);
    }
}

// Two passes, so that no page is told OnOK before all have passed. If the second of three pages is
// invalid, it is brought up and none is ended. Pages never opened are skipped in both.
bool CPageHostDlg::ValidateAllPages() {
    for (const auto& entry : pages) {
        if (entry->page->hasWindow() && !entry->page->UpdateData(true)) {
            ActivatePageOf(entry->page);
            return false;
        }
    }
    for (const auto& entry : pages) {
        if (entry->page->hasWindow()) {
            entry->page->OnOK();
        }
    }
    return true;
}

void CPageHostDlg::OnOK() {
    if (ValidateAllPages()) {
        CDialog::OnOK();
    }
}

void CPageHostDlg::OnCancel() {
    // Cancelling validates nothing; the pages are told before the host itself ends.
    for (const auto& entry : pages) {
        if (entry->page->hasWindow()) {
            entry->page->OnCancel();
        }
    }
    CDialog::OnCancel();
}

bool CPageHostDlg::PreTranslateMessage(QKeyEvent* event) {
    // Escape is swallowed here and so does not cancel the dialog; Enter, unlike in a page, still
    // goes to the base.
    if (event->key() == Qt::Key_Escape) {
        return true;
    }
    return CDialog::PreTranslateMessage(event);
}

}  // namespace corvelle
