#pragma once

#include <filesystem>
#include <vector>

#include <QPointer>
#include <QString>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"

namespace corvelle {

class CListCtrl;

// The "Local flash" page: the movies in the browser's cache folder, listed once when the page is first
// shown (name, size, and the full path in a column that is closed until the user drags it open), a preview
// of the movie the user clicks, and copies of the selected movie or of every listed movie.
//
// Every cell keeps the file system's bytes beside its readable text, so that a movie whose name is not
// UTF-8 is previewed and copied under its real name.
class CLocalFlashDlg : public CPageDlg {
    Q_OBJECT

public:
    explicit CLocalFlashDlg(QWidget* parent = nullptr);

    // How long a Save All runs before it shows its progress (Copying 3 of 12: name, with Cancel).
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }

    // The host ends: a Save All under way stops after the movie it is copying.
    void OnOK() override;
    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnClickFlashList();
    void OnSave();
    void OnSaveAll();
    void fillList();
    QString originalUrl(int row) const;
    QString rowToolTip(int row) const;
    void previewCachedMovie(const std::filesystem::path& entry, const QString& url);

    QPointer<CListCtrl> m_list;
    CPreviewCtrl m_preview;
    int m_progressDelay = 500;
    bool m_closing = false;
    // The address each row's movie came from, for the movies of browsers' cache entries; empty for files.
    std::vector<QString> m_rowUrls;
};

}  // namespace corvelle
