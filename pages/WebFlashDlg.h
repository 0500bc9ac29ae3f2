#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QHash>
#include <QPointer>
#include <QString>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"
#include "flash/ScanJob.h"
#include "pages/RowEditBatch.h"

namespace corvelle {

class CComboBox;
class CListCtrl;
struct CompleteSetReport;
class TypedUrlBox;
class UiThreadCall;

// The "Web flash" page: the user types an address and presses "Go"; a scan job on a thread of its own
// fetches the page and lists the movies it refers to, the last movie of the found set as the top row.
// A click on a row previews its movie; "Save" downloads the selected movie, "Save All" every listed one.
// With "With the files they load" ticked (remembered in the settings, [Save] WithLoadedFiles), both save
// complete sets instead, into a folder the user chooses: the movies and every file they load, as
// `corvelle-cli save --complete` does.
//
// The job's changes to the list and to "Go" are carried out on the user-interface thread while the job
// waits. Row edits are gathered and handed over a block at a time, so a page of a thousand movies lists
// in a few event-loop turns. Closing the window, or destroying the page, during a scan cancels the
// job's transfer and waits for its thread, which gives up any wait for the user-interface thread.
class CWebFlashDlg : public CPageDlg, private ScanJobPage {
    Q_OBJECT

public:
    CWebFlashDlg();
    ~CWebFlashDlg() override;

    // The address of the movie that row shows: with n rows of the found set, row r shows the entry at
    // position n - 1 - r of the set as the rows were listed from it; below them come the rows of the deep
    // reading's extra finds, in the order the page names them. Empty when there is none: the rows of an
    // earlier scan, once a later one could not fetch its page.
    QString EntryUrlForRow(int row) const;
    // What a row's tooltip says: its whole address, for an extra find where the page names it, and for a
    // movie saved with the files it loads how many they are.
    QString RowToolTip(int row) const;

    // True while a scan job runs.
    bool isScanning() const { return m_scanRunning.load(); }

    // Whether the address box may list what the user typed in the browsers, as the settings say ([History]
    // ReadBrowsers); false keeps it to the registry file's addresses. Before the page's window is made.
    void SetBrowserHistoryAllowed(bool allowed) { m_browserHistoryAllowed = allowed; }
    // True while the browsers' typed addresses are being read for the address box.
    bool isReadingBrowserHistory() const;

    // The host ends: a running scan is cancelled and waited for, and a save under way is cancelled.
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    void LoadTypedUrls();
    void OnGo();
    void OnClickFlashList();
    void OnSave();
    void OnSaveAll();
    bool savesCompleteSets() const;
    void OnWithFilesToggled(bool checked);
    // Saves the movies of these rows as one complete set into a folder the user chooses, and tells how it
    // went: the folder's name, and the files that could not be had.
    void saveCompleteSets(const std::vector<int>& rows, const QString& source);
    void noteLoadedFiles(const std::vector<std::u16string>& movies, const CompleteSetReport& report);

    // Cancels a running scan, waits for its thread and drops what it left queued.
    void stopScan();
    void endWork();
    // What the user should know of a scan that listed its rows: an error page, a page longer than is read.
    static QString scanNotice(const TransferReport& report);
    void showScanWarning(const QString& text);

    // What the scan job asks of the page, from its thread.
    std::u16string scanAddress() const override;
    void enableGo(bool enable) override;
    void deleteAllRows() override;
    void insertTopRow(std::u16string_view status) override;
    void setRowText(int row, int column, std::u16string_view text) override;
    void listExtraFinds(const std::vector<DeepFind>& finds) override;
    void scanEnded(const TransferResult& result) override;
    void flushRows();
    void onUiThread(std::function<void()> work);

    CPreviewCtrl m_preview;
    QPointer<CListCtrl> m_list;
    QString m_address;
    QPointer<CComboBox> m_combo;
    // The found set as the rows were listed from it, and below its rows those of the deep reading's extra
    // finds; the rows and these change together, on the window's thread, so a row is never paired with a
    // movie of another scan.
    std::vector<std::u16string> m_rowUrls;
    std::vector<DeepFind> m_extraFinds;

    mutable std::mutex m_addressLock;
    std::thread m_scanThread;
    std::atomic<bool> m_scanRunning{false};
    std::atomic<bool> m_scanCancel{false};
    std::unique_ptr<UiThreadCall> m_uiCalls;
    RowEditBatch m_pendingRows;  // the job's thread only
    // The window's thread only: from Go until the job enables it again; while a job's change runs.
    bool m_goHeldByJob = false;
    bool m_inJobCall = false;
    bool m_saving = false;
    std::atomic<bool> m_saveCancel{false};
    bool m_closing = false;
    bool m_browserHistoryAllowed = true;
    std::unique_ptr<TypedUrlBox> m_typedUrls;
    // How many files each movie saved in a complete set loads, by the movie's address.
    QHash<QString, int> m_loadedFileCounts;
};

}  // namespace corvelle
