#include "pages/WebFlashDlg.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>

#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "flash/FileNameFromUrl.h"
#include "flash/FoundFlashSet.h"
#include "flash/HostMovieName.h"
#include "flash/SafeFileName.h"
#include "history/HistorySetting.h"
#include "history/RegistryTypedUrls.h"
#include "movie/CompleteSet.h"
#include "movie/Manifest.h"
#include "pages/MovieDownloads.h"
#include "pages/PageCommon.h"
#include "pages/TypedUrlBox.h"
#include "pages/UiThreadCall.h"
#include "platform/Address.h"
#include "platform/EscapeField.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

// Row edits of a scan job handed to the list in one step; a bigger page takes several, so the window
// keeps answering between them.
constexpr size_t ROW_EDITS_PER_STEP = 2048;
// Movies named one by one in a report of movies not saved; the rest are counted.
constexpr size_t MOST_FAILURES_LISTED = 20;

// Files that could not be had named one by one at the end of a complete save; the rest are counted.
constexpr size_t MOST_MISSING_LISTED = 5;
const QString PREVIEW_STATUS = QStringLiteral("Preview");
const QString COMPLETE_SET_FOLDER_TITLE = QStringLiteral("Select a folder for the movies and their files");
const QString DONE_CAPTION = QStringLiteral("Saved");
constexpr std::string_view SAVE_SECTION = "Save";
constexpr std::string_view WITH_LOADED_FILES_KEY = "WithLoadedFiles";
const QString NO_SAFE_NAME = QStringLiteral("its name cannot be used as a file name");

// A name or an address as a message shows it: what would break its line (a newline, a tab) escaped as the
// command line writes it.
QString shown(const QString& text) {
    return QString::fromStdString(escapeField(text.toStdString()));
}

QString movieLabel(const MovieFailure& movie) {
    return shown(movie.name.isEmpty() ? QString::fromStdU16String(movie.url) : movie.name);
}

// The file named is the one the user chose.
QString saveFailureText(const MovieFailure& movie, const QString& chosenFile) {
    return QStringLiteral("%1 was not saved.\n\nAddress: %2\nReason: %3")
        .arg(shown(QDir::toNativeSeparators(chosenFile)), shown(QString::fromStdU16String(movie.url)),
             movie.reason);
}

// The name Save All saves a row's movie under: the row's name, or for an address that names no file, its
// host's (as the cache readers list such a movie).
QString saveAllName(const QString& rowName, const std::u16string& url) {
    return isNamelessMovie(rowName.toStdU16String()) ? QString::fromStdString(hostMovieName(wideToUtf8(url)))
                                                     : rowName;
}

// One message for the whole of a Save All: where it stopped, and which movies were not saved and why.
QString saveAllFailureText(const DownloadRun& run, size_t tried, const std::vector<MovieFailure>& failures,
                           size_t total) {
    QString text;
    if (run.stoppedBy) {
        text = QStringLiteral("Save All stopped at %1: %2")
                   .arg(movieLabel(*run.stoppedBy), run.stoppedBy->reason);
        const size_t untried = tried - run.saved - run.notSaved.size() - 1;
        if (untried == 1) {
            text += QStringLiteral("\nThe movie after it was not saved.");
        } else if (untried > 1) {
            text += QStringLiteral("\nThe %1 movies after it were not saved.").arg(untried);
        }
    }
    if (failures.empty()) {
        return text;
    }
    if (text.isEmpty()) {
        text = QStringLiteral("%1 of %2 movies were not saved:").arg(failures.size()).arg(total);
    } else {
        text += QStringLiteral("\n\nNot saved either:");
    }
    const size_t listed = std::min(failures.size(), MOST_FAILURES_LISTED);
    for (size_t index = 0; index < listed; ++index) {
        text += QStringLiteral("\n%1: %2").arg(movieLabel(failures[index]), failures[index].reason);
    }
    if (failures.size() > listed) {
        text += QStringLiteral("\nand %1 more").arg(failures.size() - listed);
    }
    return text;
}

// The message at the end of a complete save: where it went, and which named files could not be had.
QString completeSetText(const QString& folder, const CompleteSetReport& report) {
    size_t saved = 0;
    std::vector<const NamedFile*> missing;
    for (const NamedFile& file : report.found.files) {
        if (file.saved) {
            ++saved;
        } else if (file.status == FileStatus::Missing) {
            missing.push_back(&file);
        }
    }
    QString text = (saved == 1 ? QStringLiteral("1 file was saved in %2.")
                               : QStringLiteral("%1 files were saved in %2.").arg(saved))
                       .arg(QDir(folder).dirName());
    if (!missing.empty()) {
        text += missing.size() == 1 ? QStringLiteral("\n\n1 file could not be had:")
                                    : QStringLiteral("\n\n%1 files could not be had:").arg(missing.size());
        const size_t listed = std::min(missing.size(), MOST_MISSING_LISTED);
        for (size_t index = 0; index < listed; ++index) {
            text += QStringLiteral("\n%1: %2")
                        .arg(QString::fromStdString(missing[index]->address.url),
                             QString::fromStdString(missing[index]->reason));
        }
        if (missing.size() > listed) {
            text += QStringLiteral("\nand %1 more").arg(missing.size() - listed);
        }
    }
    for (const std::string& leftOut : report.found.leftOut) {
        text += QStringLiteral("\n") + QString::fromStdString(leftOut);
    }
    return text;
}

// Marks the page as saving while it lives, so a click that arrives meanwhile starts no second save.
class SavingFlag {
public:
    explicit SavingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~SavingFlag() { m_flag = false; }
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CWebFlashDlg::CWebFlashDlg() : CPageDlg(IDD_WEB_FLASH) {}

CWebFlashDlg::~CWebFlashDlg() {
    // The list goes after this object's own members: its farewell must not reach them.
    if (m_list) {
        disconnect(m_list, nullptr, this, nullptr);
    }
    stopScan();
}

void CWebFlashDlg::DoDataExchange(CDataExchange& dx) {
    CPageDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_WEB_LIST, m_list);
    DDX_Control(dx, IDC_ADDRESS, m_combo);
}

bool CWebFlashDlg::OnInitDialog() {
    CPageDlg::OnInitDialog();
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list->InsertColumn(0, QStringLiteral("Status"), LVCFMT_LEFT, 60);
    m_list->InsertColumn(1, QStringLiteral("File Name"), LVCFMT_LEFT, 320);
    m_preview.CreateOverPlaceholder(IDC_PREVIEW, this);
    m_preview.LoadFromResource(IDR_HTML_START);
    LoadTypedUrls();

    connect(GetDlgItem<QPushButton>(IDC_GO), &QPushButton::clicked, this, &CWebFlashDlg::OnGo);
    connect(m_list, &CListCtrl::mouseClicked, this, &CWebFlashDlg::OnClickFlashList);
    m_list->setRowToolTip([this](int row) { return RowToolTip(row); });
    connect(GetDlgItem<QPushButton>(IDC_WEB_SAVE), &QPushButton::clicked, this, &CWebFlashDlg::OnSave);
    connect(GetDlgItem<QPushButton>(IDC_WEB_SAVE_ALL), &QPushButton::clicked, this, &CWebFlashDlg::OnSaveAll);
    if (auto* withFiles = GetDlgItem<QCheckBox>(IDC_WEB_WITH_FILES)) {
        withFiles->setChecked(Settings().getBool(SAVE_SECTION, WITH_LOADED_FILES_KEY, false));
        connect(withFiles, &QCheckBox::toggled, this, &CWebFlashDlg::OnWithFilesToggled);
    }
    // The page's window is going: a scan must not outlive the list it fills.
    connect(m_list, &QObject::destroyed, this, [this] { stopScan(); });
    return true;
}

void CWebFlashDlg::LoadTypedUrls() {
    m_typedUrls = std::make_unique<TypedUrlBox>(*m_combo);
    m_typedUrls->showRegistryUrls(registryTypedUrls());
    if (m_browserHistoryAllowed && readBrowsersWanted(Settings())) {
        m_typedUrls->readBrowsers(UserFolders::current());
    }
}

bool CWebFlashDlg::isReadingBrowserHistory() const {
    return m_typedUrls && m_typedUrls->isReading();
}

void CWebFlashDlg::OnOK() {
    endWork();
    CPageDlg::OnOK();
}

void CWebFlashDlg::OnCancel() {
    endWork();
    CPageDlg::OnCancel();
}

void CWebFlashDlg::endWork() {
    // A save under way returns once its transfer has stopped, and tells nothing: the window is going.
    m_closing = true;
    m_saveCancel = true;
    stopScan();
    m_typedUrls.reset();
}

// ---- Scanning -------------------------------------------------------------------------------------------

void CWebFlashDlg::OnGo() {
    if (m_goHeldByJob) {
        return;  // a press that arrived before the running job disabled "Go"
    }
    if (m_inJobCall) {
        // Pressed while a change of the job is carried out (the one that enables "Go"): the job waits for
        // it to end, so its thread can be joined only afterwards.
        QTimer::singleShot(0, this, &CWebFlashDlg::OnGo);
        return;
    }
    if (m_scanThread.joinable()) {
        // The last job: it has enabled "Go" again, its last step, and ends without the window's help.
        m_scanThread.join();
    }
    {
        const std::lock_guard guard(m_addressLock);
        m_address = QString::fromStdU16String(NormalizeAddress(GetDlgItemText(IDC_ADDRESS).toStdU16String()));
    }
    if (!m_uiCalls) {
        m_uiCalls = std::make_unique<UiThreadCall>();
    }
    m_scanCancel = false;
    m_scanRunning = true;
    m_goHeldByJob = true;
    m_scanThread = std::thread([this] {
        TransferOptions options;
        options.cancel = &m_scanCancel;
        ScanJobThread(*this, options, ScanDepth::Deep);
        // Edits of a job that was cancelled before it could hand them over.
        m_pendingRows = RowEditBatch();
        m_scanRunning = false;
    });
}

void CWebFlashDlg::stopScan() {
    if (!m_scanThread.joinable()) {
        return;
    }
    m_scanCancel = true;
    m_scanThread.join();
    // Drops any call the job gave up waiting for.
    m_uiCalls.reset();
    m_scanCancel = false;
    m_goHeldByJob = false;
}

std::u16string CWebFlashDlg::scanAddress() const {
    const std::lock_guard guard(m_addressLock);
    return m_address.toStdU16String();
}

void CWebFlashDlg::onUiThread(std::function<void()> work) {
    m_uiCalls->call(
        [this, work = std::move(work)] {
            const QScopedValueRollback inCall(m_inJobCall, true);
            work();
        },
        m_scanCancel);
}

void CWebFlashDlg::enableGo(bool enable) {
    flushRows();
    onUiThread([this, enable] {
        m_goHeldByJob = !enable;
        if (QWidget* go = GetDlgItem(IDC_GO)) {
            go->setEnabled(enable);
        }
    });
}

void CWebFlashDlg::deleteAllRows() {
    flushRows();
    onUiThread([this] {
        // The job has published its set and changes it no more: the rows it lists now are its entries.
        m_rowUrls = FoundFlashSet.snapshot();
        m_extraFinds.clear();
        if (m_list) {
            m_list->DeleteAllItems();
        }
    });
}

void CWebFlashDlg::insertTopRow(std::u16string_view status) {
    m_pendingRows.insertTopRow(QString::fromUtf16(status.data(), static_cast<qsizetype>(status.size())));
    if (m_pendingRows.size() >= ROW_EDITS_PER_STEP) {
        flushRows();
    }
}

void CWebFlashDlg::setRowText(int row, int column, std::u16string_view text) {
    m_pendingRows.setRowText(row, column,
                             QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    if (m_pendingRows.size() >= ROW_EDITS_PER_STEP) {
        flushRows();
    }
}

void CWebFlashDlg::listExtraFinds(const std::vector<DeepFind>& finds) {
    flushRows();
    onUiThread([this, finds] {
        if (!m_list) {
            return;
        }
        QList<QStringList> rows;
        rows.reserve(static_cast<qsizetype>(finds.size()));
        for (const DeepFind& find : finds) {
            rows.append(
                {QString::fromUtf16(NEW_ROW_STATUS.data(), static_cast<qsizetype>(NEW_ROW_STATUS.size())),
                 QString::fromStdU16String(FileNameFromUrl(find.url))});
        }
        m_list->insertItems(m_list->GetItemCount(), rows);
        m_extraFinds.insert(m_extraFinds.end(), finds.begin(), finds.end());
    });
}

void CWebFlashDlg::scanEnded(const TransferResult& result) {
    if (result.outcome == Outcome::Cancelled) {
        return;
    }
    const QString address = QString::fromStdU16String(scanAddress());
    if (result.ok()) {
        const QString notice = scanNotice(result.value);
        if (!notice.isEmpty()) {
            // The rows are listed; the user is told what to make of them, without the job waiting.
            QMetaObject::invokeMethod(
                this,
                [this, text = QStringLiteral("%1\n\nAddress: %2").arg(notice, address)] {
                    showScanWarning(text);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Told without waiting: the job goes on to enable "Go" while the user reads why.
    QMetaObject::invokeMethod(
        this,
        [this, address, reason = QString::fromStdU16String(ansiToWide(result.reason))] {
            // The rows of the earlier scan stay, but name no movie any more.
            m_rowUrls.clear();
            m_extraFinds.clear();
            showScanWarning(QStringLiteral("The page could not be fetched.\n\nAddress: %1\nReason: %2")
                                .arg(address, reason));
        },
        Qt::QueuedConnection);
}

QString CWebFlashDlg::scanNotice(const TransferReport& report) {
    QStringList notes;
    if (report.httpStatus >= 400) {
        const QString status = QStringLiteral("HTTP %1 %2")
                                   .arg(report.httpStatus)
                                   .arg(QString::fromStdU16String(ansiToWide(report.httpStatusText)))
                                   .trimmed();
        notes.append(
            QStringLiteral("The page answered %1; the movies it refers to are listed anyway.").arg(status));
    }
    if (report.cut) {
        const QString cap = QString::fromStdString(pageSizeCapText());
        notes.append(QStringLiteral("The page is longer than %1: only its first %1 were read, and the movies "
                                    "found there are listed.")
                         .arg(cap));
    }
    return notes.join(QLatin1Char('\n'));
}

// The box of a failed Go, which also tells what to make of the rows of a scan that went through.
void CWebFlashDlg::showScanWarning(const QString& text) {
    if (!m_closing) {
        dialogs().message(this, text, WARNING_CAPTION, Dialogs::Icon::Error);
    }
}

void CWebFlashDlg::flushRows() {
    if (m_pendingRows.empty()) {
        return;
    }
    auto batch = std::make_shared<RowEditBatch>(std::exchange(m_pendingRows, RowEditBatch()));
    onUiThread([this, batch] {
        if (m_list) {
            batch->applyTo(*m_list);
        }
    });
}

// ---- Rows, preview and saving ----------------------------------------------------------------------------

QString CWebFlashDlg::EntryUrlForRow(int row) const {
    if (!m_list) {
        return {};
    }
    const int rows = m_list->GetItemCount();
    if (row < 0 || row >= rows) {
        return {};
    }
    const auto extras = static_cast<int>(m_extraFinds.size());
    const int setRows = rows - extras;
    if (row >= setRows) {
        return QString::fromStdU16String(m_extraFinds[static_cast<size_t>(row - setRows)].url);
    }
    const auto position = static_cast<size_t>(setRows - 1 - row);
    return position < m_rowUrls.size() ? QString::fromStdU16String(m_rowUrls[position]) : QString();
}

QString CWebFlashDlg::RowToolTip(int row) const {
    const QString url = EntryUrlForRow(row);
    const int setRows = m_list ? m_list->GetItemCount() - static_cast<int>(m_extraFinds.size()) : 0;
    if (url.isEmpty()) {
        return url;
    }
    QString tip = url;
    if (row >= setRows) {
        tip += QStringLiteral("\nFound by reading the page: %1")
                   .arg(QString::fromStdU16String(m_extraFinds[static_cast<size_t>(row - setRows)].where));
    }
    if (const auto count = m_loadedFileCounts.constFind(url); count != m_loadedFileCounts.cend()) {
        tip += *count == 1 ? QStringLiteral("\nSaved with the 1 file it loads")
                           : QStringLiteral("\nSaved with the %1 files it loads").arg(*count);
    }
    return tip;
}

void CWebFlashDlg::OnClickFlashList() {
    if (!m_list || m_list->GetSelectedCount() == 0) {
        return;
    }
    const int row = lastSelectedRow(*m_list);
    const QString url = EntryUrlForRow(row);
    m_list->SetItemText(row, 0, PREVIEW_STATUS);
    if (url.isEmpty()) {
        return;
    }
    // A movie listed under another scheme is never fetched; the preview says so rather than going on
    // with the movie it played before.
    if (!isWebScheme(QUrl(url).scheme().toLower().toStdString())) {
        m_preview.showMessage(
            QStringLiteral("This movie cannot be shown. %1: not a web address; only http and https movies "
                           "are fetched")
                .arg(url));
        return;
    }
    // The movie was found on the scanned page: the files it loads resolve against the page first.
    m_preview.Navigate(url, QString::fromStdU16String(scanAddress()));
}

void CWebFlashDlg::OnSave() {
    if (m_saving || !m_list) {
        return;
    }
    if (m_list->GetSelectedCount() == 0) {
        dialogs().message(this, NOTHING_SELECTED_MESSAGE, WARNING_CAPTION, Dialogs::Icon::Error);
        return;
    }
    const int row = lastSelectedRow(*m_list);
    const QString url = EntryUrlForRow(row);
    if (url.isEmpty()) {
        return;
    }
    if (savesCompleteSets()) {
        saveCompleteSets({row}, url);
        return;
    }
    const QString path = dialogs().saveFileName(this, SAVE_FILTER, SAVE_SUFFIX);
    if (path.isEmpty()) {
        return;
    }
    const SavingFlag saving(m_saving);
    m_saveCancel = false;
    const DownloadRun run = downloadMovies(
        this, {MovieDownload{QFileInfo(path).fileName(), url.toStdU16String(), localPath(path)}},
        m_saveCancel);
    if (m_closing) {
        return;
    }
    if (!run.notSaved.empty()) {
        dialogs().message(this, saveFailureText(run.notSaved.front(), path), WARNING_CAPTION,
                          Dialogs::Icon::Error);
    } else if (run.stoppedBy) {
        dialogs().message(this, saveFailureText(*run.stoppedBy, path), WARNING_CAPTION, Dialogs::Icon::Error);
    }
}

void CWebFlashDlg::OnSaveAll() {
    if (m_saving || !m_list) {
        return;
    }
    if (savesCompleteSets()) {
        std::vector<int> rows(static_cast<size_t>(m_list->GetItemCount()));
        std::iota(rows.begin(), rows.end(), 0);
        saveCompleteSets(rows, QString::fromStdU16String(scanAddress()));
        return;
    }
    const QString folderName = dialogs().existingFolder(this, SAVE_ALL_FOLDER_TITLE);
    if (folderName.isEmpty()) {
        return;
    }
    const std::filesystem::path folder = localPath(folderName);
    // The rows as they are now: a scan that ends while the movies arrive changes the list, not this.
    const int rows = m_list->GetItemCount();
    std::vector<MovieDownload> movies;
    std::vector<MovieFailure> unnamed;
    for (int row = 0; row < rows; ++row) {
        const std::u16string url = EntryUrlForRow(row).toStdU16String();
        if (url.empty()) {
            continue;
        }
        const QString name = m_list->GetItemText(row, 1);
        const std::optional<std::u16string> fileName = safeFileName(saveAllName(name, url).toStdU16String());
        if (!fileName) {
            unnamed.push_back(MovieFailure{name, url, NO_SAFE_NAME});
            continue;
        }
        movies.push_back(MovieDownload{name, url, folder / localPath(QString::fromStdU16String(*fileName))});
    }
    const size_t total = movies.size() + unnamed.size();
    if (total == 0) {
        return;
    }
    const SavingFlag saving(m_saving);
    m_saveCancel = false;
    const DownloadRun run = downloadMovies(this, movies, m_saveCancel);
    if (m_closing) {
        return;
    }
    std::vector<MovieFailure> failures = run.notSaved;
    failures.insert(failures.end(), unnamed.begin(), unnamed.end());
    const QString report = saveAllFailureText(run, movies.size(), failures, total);
    if (!report.isEmpty()) {
        dialogs().message(this, report, WARNING_CAPTION, Dialogs::Icon::Error);
    }
}

// ---- Complete sets -------------------------------------------------------------------------------------

bool CWebFlashDlg::savesCompleteSets() const {
    const auto* withFiles = GetDlgItem<QCheckBox>(IDC_WEB_WITH_FILES);
    return withFiles != nullptr && withFiles->isChecked();
}

void CWebFlashDlg::OnWithFilesToggled(bool checked) {
    Settings settings;
    settings.setBool(SAVE_SECTION, WITH_LOADED_FILES_KEY, checked);
    settings.save();
}

void CWebFlashDlg::saveCompleteSets(const std::vector<int>& rows, const QString& source) {
    // The movies as the rows show them now; names resolve against the page they were found on.
    const std::string page = QString::fromStdU16String(scanAddress()).toStdString();
    CompleteSave save;
    std::vector<std::u16string> urls;
    for (const int row : rows) {
        const QString url = EntryUrlForRow(row);
        if (url.isEmpty()) {
            continue;
        }
        urls.push_back(url.toStdU16String());
        save.movies.push_back(StartMovie{url.toStdString(), page, page, "page"});
    }
    if (save.movies.empty()) {
        return;
    }
    const QString folderName = dialogs().existingFolder(this, COMPLETE_SET_FOLDER_TITLE);
    if (folderName.isEmpty()) {
        return;
    }
    save.what = rows.size() == 1 ? m_list->GetItemText(rows.front(), 1)
                                 : QStringLiteral("%1 movies").arg(save.movies.size());
    save.source = source.toStdString();
    save.folder = localPath(folderName);
    const SavingFlag saving(m_saving);
    m_saveCancel = false;
    const Result<CompleteSetReport> result = saveCompleteSetShowingProgress(this, save, m_saveCancel);
    if (m_closing || result.outcome == Outcome::Cancelled) {
        if (!m_closing) {
            noteLoadedFiles(urls, result.value);
        }
        return;
    }
    if (!result.ok()) {
        dialogs().message(this,
                          QStringLiteral("The movies were not saved in %1: %2")
                              .arg(QDir(folderName).dirName(), QString::fromStdString(result.reason)),
                          WARNING_CAPTION, Dialogs::Icon::Error);
        return;
    }
    noteLoadedFiles(urls, result.value);
    dialogs().message(this, completeSetText(folderName, result.value), DONE_CAPTION,
                      Dialogs::Icon::Information);
}

// Counts for each saved movie the files it loads, the files they load in turn included, each once.
void CWebFlashDlg::noteLoadedFiles(const std::vector<std::u16string>& movies,
                                   const CompleteSetReport& report) {
    std::unordered_multimap<std::string, const NamedFile*> namedBy;
    for (const NamedFile& file : report.found.files) {
        namedBy.emplace(file.namedBy, &file);
    }
    for (const std::u16string& movie : movies) {
        const std::string start = QString::fromStdU16String(movie).toStdString();
        std::unordered_set<std::string> seen{start};
        std::vector<std::string> waiting{start};
        int saved = 0;
        bool startSaved = false;
        for (const NamedFile& file : report.found.files) {
            startSaved = startSaved || (file.address.url == start && file.saved);
        }
        while (!waiting.empty()) {
            const std::string by = std::move(waiting.back());
            waiting.pop_back();
            const auto [first, last] = namedBy.equal_range(by);
            for (auto named = first; named != last; ++named) {
                const NamedFile& file = *named->second;
                if (file.saved && seen.insert(file.address.url).second) {
                    ++saved;
                    waiting.push_back(file.address.url);
                }
            }
        }
        if (startSaved) {
            m_loadedFileCounts.insert(QString::fromStdU16String(movie), saved);
        }
    }
}

}  // namespace corvelle
