#include "pages/LocalFlashDlg.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QUrl>

#include "app/MovieFetch.h"
#include "cache/CacheScanner.h"
#include "cache/CopyFlashFile.h"
#include "cache/FlashFileRows.h"
#include "cache/MovieBytes.h"
#include "controls/AppMessageBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "pages/PageCommon.h"
#include "platform/FileError.h"
#include "platform/Text.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

constexpr int NAME_COLUMN = 0;
constexpr int SIZE_COLUMN = 1;
constexpr int PATH_COLUMN = 2;

// The widest a movie's name is shown in the progress dialog; longer names lose their middle.
constexpr int PROGRESS_NAME_WIDTH = 360;

QString readable(std::string_view bytes) {
    return QString::fromStdU16String(ansiToWide(bytes));
}

// Copies one movie. When a file cannot be opened or created, the application's message says so, with the
// file and the reason on the line below, and the result fails with that message. When reading or writing
// fails once both were open, the result fails with the reason alone, for the caller to tell.
Result<> copyMovie(QWidget* page, const QByteArray& source, const QByteArray& destination) {
    try {
        const Result<> copy = CopyFlashFile(localPath(source), localPath(destination));
        if (!copy.ok()) {
            showApplicationMessage(page,
                                   QString::fromStdU16String(copy.message + u"\n" + ansiToWide(copy.reason)));
        }
        return copy;
    } catch (const FileError& error) {
        return Result<>::failed(error.what());
    }
}

// A copy that failed with no message of the program's own was abandoned halfway; the user is not told yet.
bool abandoned(const Result<>& copy) {
    return !copy.ok() && copy.message.empty();
}

}  // namespace

CLocalFlashDlg::CLocalFlashDlg(QWidget* parent) : CPageDlg(IDD_LOCAL_FLASH, parent) {}

void CLocalFlashDlg::DoDataExchange(CDataExchange& dx) {
    CPageDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOCAL_LIST, m_list);
}

bool CLocalFlashDlg::OnInitDialog() {
    CPageDlg::OnInitDialog();

    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list->InsertColumn(NAME_COLUMN, QStringLiteral("File Name"), LVCFMT_LEFT, 180);
    m_list->InsertColumn(SIZE_COLUMN, QStringLiteral("File Size"), LVCFMT_RIGHT, 100);
    m_list->InsertColumn(PATH_COLUMN, QStringLiteral("File Path"), LVCFMT_LEFT, 0);

    connect(m_list, &CListCtrl::mouseClicked, this, &CLocalFlashDlg::OnClickFlashList);
    m_list->setRowToolTip([this](int row) { return rowToolTip(row); });
    if (auto* save = GetDlgItem<QAbstractButton>(IDC_LOCAL_SAVE)) {
        connect(save, &QAbstractButton::clicked, this, &CLocalFlashDlg::OnSave);
    }
    if (auto* saveAll = GetDlgItem<QAbstractButton>(IDC_LOCAL_SAVE_ALL)) {
        connect(saveAll, &QAbstractButton::clicked, this, &CLocalFlashDlg::OnSaveAll);
    }

    fillList();

    // The preview is there even when no cache folder was found: the start page in place of a bare
    // placeholder.
    m_preview.CreateOverPlaceholder(IDC_PREVIEW, this);
    m_preview.LoadFromResource(IDR_HTML_START);
    return true;
}

void CLocalFlashDlg::fillList() {
    const Result<std::string> location = LocateCacheFolder();
    if (!location.ok()) {
        return;
    }
    FlashFileRows rows;
    ScanCacheFolder(location.value, rows);

    QList<QStringList> texts;
    texts.reserve(static_cast<qsizetype>(rows.rowCount()));
    m_rowUrls.reserve(rows.rowCount());
    rows.forEachRow([this, &texts](const FlashFileRows::Row& row) {
        texts.append({readable(row[NAME_COLUMN]), readable(row[SIZE_COLUMN]), readable(row[PATH_COLUMN])});
        m_rowUrls.push_back(QString::fromStdString(row[FLASH_FILE_URL_COLUMN]));
    });
    // One insertion for all rows: the list lays out and repaints once.
    m_list->insertItems(0, texts);
    int index = 0;
    rows.forEachRow([this, &index](const FlashFileRows::Row& row) {
        m_list->setItemBytes(index, NAME_COLUMN, QByteArray::fromStdString(row[NAME_COLUMN]));
        m_list->setItemBytes(index, PATH_COLUMN, QByteArray::fromStdString(row[PATH_COLUMN]));
        ++index;
    });
}

void CLocalFlashDlg::OnOK() {
    m_closing = true;
    CPageDlg::OnOK();
}

void CLocalFlashDlg::OnCancel() {
    m_closing = true;
    CPageDlg::OnCancel();
}

QString CLocalFlashDlg::originalUrl(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_rowUrls.size() ? m_rowUrls[static_cast<size_t>(row)]
                                                                   : QString();
}

// Two rows of one name are told apart by the whole path; a movie out of a browser's cache entry by the
// address it came from.
QString CLocalFlashDlg::rowToolTip(int row) const {
    const QString path = m_list->GetItemText(row, PATH_COLUMN);
    const QString url = originalUrl(row);
    return url.isEmpty() ? path : QStringLiteral("%1\nkept in the browser's cache as %2").arg(url, path);
}

void CLocalFlashDlg::OnClickFlashList() {
    const int row = lastSelectedRow(*m_list);
    const QByteArray path = row >= 0 ? m_list->itemBytes(row, PATH_COLUMN) : QByteArray();
    if (path.isEmpty()) {
        return;
    }
    const QString url = originalUrl(row);
    if (!url.isEmpty()) {
        previewCachedMovie(localPath(path), url);
        return;
    }
    // A cache folder given as a relative path lists relative paths; the preview wants the whole path.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(localPath(path), error);
    m_preview.navigateToFile(error ? localPath(path) : file);
}

// A movie that a browser keeps in a cache entry is played from its bytes, read out of the entry, as if it
// came from the address it was fetched from; the entry file itself is no movie.
void CLocalFlashDlg::previewCachedMovie(const std::filesystem::path& entry, const QString& url) {
    // The reasons name the entry file already.
    const QString cannot = QStringLiteral("This movie cannot be shown. %1");
    const Result<MovieBytes> movie = MovieBytes::open(entry);
    if (!movie.ok()) {
        m_preview.showMessage(cannot.arg(readable(movie.reason)));
        return;
    }
    if (movie.value.size() > static_cast<uint64_t>(PREVIEW_MOVIE_LIMIT)) {
        m_preview.showMessage(movieProblemText(
            readable(entry.native()),
            MovieProblem{MovieProblem::Kind::TooLarge, {}, static_cast<qint64>(movie.value.size())}));
        return;
    }
    try {
        m_preview.playMovie(QByteArray::fromStdString(movie.value.read()), QUrl(url));
    } catch (const FileError& error) {
        m_preview.showMessage(cannot.arg(readable(error.what())));
    }
}

void CLocalFlashDlg::OnSave() {
    if (m_list->GetSelectedCount() == 0) {
        dialogs().message(this, NOTHING_SELECTED_MESSAGE, WARNING_CAPTION, Dialogs::Icon::Error);
        return;
    }
    const QByteArray source = m_list->itemBytes(lastSelectedRow(*m_list), PATH_COLUMN);
    const QString chosen = dialogs().saveFileName(this, SAVE_FILTER, SAVE_SUFFIX);
    if (chosen.isEmpty()) {
        return;
    }
    const Result<> copy = copyMovie(this, source, QFile::encodeName(chosen));
    if (abandoned(copy)) {
        showApplicationMessage(this, readable(copy.reason));
    }
}

void CLocalFlashDlg::OnSaveAll() {
    const QString folder = dialogs().existingFolder(this, SAVE_ALL_FOLDER_TITLE);
    if (folder.isEmpty()) {
        return;
    }
    const QByteArray folderBytes = QFile::encodeName(folder);
    const int count = m_list->GetItemCount();
    if (count == 0) {
        return;
    }

    // The dialog shows when the copies have run for the delay, not by its own clock: shown from a timer while
    // a failure's message box is open, it would block that box.
    QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0, count, this);
    progress.setWindowTitle(QStringLiteral("Save All"));
    progress.setWindowModality(Qt::WindowModal);
    // Escape closes a dialog without its Cancel button; here it cancels all the same.
    connect(&progress, &QDialog::rejected, &progress, &QProgressDialog::cancel);
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    QElapsedTimer running;
    running.start();
    for (int row = 0; row < count; ++row) {
        const QString name = progress.fontMetrics().elidedText(m_list->GetItemText(row, NAME_COLUMN),
                                                               Qt::ElideMiddle, PROGRESS_NAME_WIDTH);
        progress.setLabelText(QStringLiteral("Copying %1 of %2: %3").arg(row + 1).arg(count).arg(name));
        progress.setValue(row);
        if (!progress.isVisible() && running.elapsed() >= m_progressDelay) {
            progress.show();
        }
        if (progress.isVisible()) {
            // The dialog repaints, and the user's Cancel arrives, between two movies.
            QCoreApplication::processEvents();
        }
        if (progress.wasCanceled() || m_closing) {
            return;
        }
        // The separator goes in even after a folder that ends with one: "//" names the same folder.
        const QByteArray destination = folderBytes + '/' + m_list->itemBytes(row, NAME_COLUMN);
        const Result<> copy = copyMovie(this, m_list->itemBytes(row, PATH_COLUMN), destination);
        if (abandoned(copy)) {
            progress.hide();
            showApplicationMessage(
                this, readable(copy.reason) +
                          QStringLiteral("\nSave All stopped at movie %1 of %2; the movies after it were not "
                                         "copied.")
                              .arg(row + 1)
                              .arg(count));
            return;
        }
    }
}

}  // namespace corvelle
