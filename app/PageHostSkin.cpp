// The host's skin: the theme's frame on the host, and the theme's faces on its push buttons.
#include <cstdio>

#include <QPushButton>

#include "app/PageHostDlg.h"
#include "controls/WindowMessages.h"
#include "skin/ThemeFile.h"
#include "skin/ThemePath.h"
#include "skin/ThemeReport.h"

namespace corvelle {

void CPageHostDlg::SetThemeFile(const QString& path) {
    themeFile = path;
}

bool CPageHostDlg::ApplySkin(const QString& themePath) {
    const QString theme = themeFile.isEmpty() ? FindThemeFile(themePath) : themeFile;
    // One reading of the file serves the frame and the buttons.
    const ThemeFile file = ThemeFile::Read(theme);
    const bool frameLoaded = skinFrame.LoadTheme(file, theme);
    buttonSkin.LoadButtonSkin(file, theme);
    // A theme's author learns here which file was used and what in it was read otherwise than written.
    std::fputs(ThemeReport(theme, frameLoaded, file).c_str(), stderr);
    std::fflush(stderr);
    skinFrame.InstallOn(this);
    // Every button in the window, at any depth: the host's and those of the pages that exist now.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->window() == this) {
            SkinChildButton(child, this);
        }
    }
    SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    return true;
}

bool CPageHostDlg::SkinChildButton(QWidget* window, CPageHostDlg* host) {
    // Exactly a push button, with nothing that changes what it is: no check state, icon, menu or flat look.
    const auto* button = qobject_cast<QPushButton*>(window);
    if (button != nullptr && button->metaObject() == &QPushButton::staticMetaObject &&
        !button->isCheckable() && button->icon().isNull() && button->menu() == nullptr && !button->isFlat()) {
        AttachSkinButton(window, host);
    }
    return true;
}

void CPageHostDlg::AttachSkinButton(QWidget* window, CPageHostDlg* host) {
    if (FindSkinButton(window) != nullptr) {
        return;
    }
    auto skinned = std::make_unique<CSkinButton>(&host->buttonSkin);
    skinned->Hook(window);
    host->skinButtons.push_back(std::move(skinned));
}

}  // namespace corvelle
