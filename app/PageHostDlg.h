#pragma once

#include <memory>
#include <vector>

#include <QEvent>
#include <QHash>
#include <QPointer>

#include "controls/Dialog.h"
#include "controls/ImageList.h"
#include "controls/TreeCtrl.h"
#include "skin/ButtonSkin.h"
#include "skin/SkinButton.h"
#include "skin/SkinFrame.h"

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

    // The theme file to draw the window from instead of the one the host asks for (corvelle --theme).
    void SetThemeFile(const QString& path);

    // Draws the host's frame and the push buttons that exist now from the theme: reads the theme's frame
    // and push-button parts, installs the frame and skins every plain push button in the window, then has
    // the frame asked for again. The host calls it once, at the end of its initialisation, when the first
    // page exists; what the theme lacks keeps the window system's look. Always true.
    virtual bool ApplySkin(const QString& themePath);
    // ApplySkin's choice of buttons: plain and default push buttons, nothing else.
    static bool SkinChildButton(QWidget* window, CPageHostDlg* host);
    // Makes the button a skinned one; a button skinned already is left as it is.
    static void AttachSkinButton(QWidget* window, CPageHostDlg* host);

    const CSkinFrame& frameSkin() const { return skinFrame; }
    const ButtonSkin& pushButtonSkin() const { return buttonSkin; }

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

    CSkinFrame skinFrame;
    ButtonSkin buttonSkin;
    std::vector<std::unique_ptr<CSkinButton>> skinButtons;  // each lives as long as the host
    QString themeFile;
};

}  // namespace corvelle
