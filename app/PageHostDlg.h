#pragma once

#include <memory>
#include <vector>

#include <QEvent>
#include <QHash>
#include <QPointer>

#include "controls/Dialog.h"
#include "controls/ImageList.h"
#include "controls/TreeCtrl.h"

class QFrame;

namespace corvelle {

class CCaptionBanner;
class CPageDlg;

// Messages the host posts to itself, so that a page switch runs after the tree has finished the
// notification that asked for it, and a focus restore after the tree has finished handling the click.
inline constexpr QEvent::Type WM_SHOW_PAGE = static_cast<QEvent::Type>(0x8064);
inline constexpr QEvent::Type WM_RESTORE_FOCUS = static_cast<QEvent::Type>(0x8065);

struct PageEntry {
    CPageDlg* page;  // not owned: the page outlives the host's run
    QString caption;
};

// The main window: a tree of page labels at the left, the caption banner across the top right, and under
// it the one page on show. Pages are registered before the window exists; each page's window is created
// the first time it is shown. Selecting another label switches pages (after validating the page on show,
// when validateOnSwitch is set); OK validates every created page and tells each; Cancel tells each.
class CPageHostDlg : public CDialog {
    Q_OBJECT

public:
    CPageHostDlg();
    ~CPageHostDlg() override;

    // Appends a page under its tree label. Refused (false) once the host's window exists.
    bool RegisterPage(CPageDlg& page, const QString& caption);
    void SetDialogTitle(const QString& text);
    void SetFixedBannerText(const QString& text);

    // Applies the theme's skin to the host and its push buttons. The skin engine is not part of the program
    // yet, so this applies nothing and reports success; the host calls it once, at the end of its
    // initialisation, when the first page exists.
    virtual bool ApplySkin(const QString& themePath);

    // The index of the page on show; -1 until a page has been shown.
    int currentPageIndex() const { return currentPage; }
    // Where every page is placed, in the host's coordinates.
    QRect pageArea() const { return pageRect; }

    bool PreTranslateMessage(QKeyEvent* event) override;

    bool validateOnSwitch = false;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    QWidget* createControl(const ControlTemplate& control) override;
    void customEvent(QEvent* event) override;

private:
    bool ActivatePage(int index);
    bool ActivatePageOf(CPageDlg* page);
    HTREEITEM FindPageItem(CPageDlg* page) const;
    bool ValidateAllPages();
    int indexOf(const PageEntry* entry) const;
    bool isPageIndex(int index) const;

    bool OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem);
    void OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem);
    QString OnGetDispInfo(HTREEITEM item, void* itemData) const;

    QPointer<QFrame> frame;
    QPointer<CCaptionBanner> banner;
    QPointer<CTreeCtrl> tree;
    std::vector<std::unique_ptr<PageEntry>> pages;
    int currentPage = -1;
    QRect pageRect;
    QString title;
    QString fixedBannerText;
    CImageList imageList;
    QHash<CPageDlg*, HTREEITEM> pageItems;
};

}  // namespace corvelle
