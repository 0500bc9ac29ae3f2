#include "cli/ScanCommand.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string_view>

#include <sys/stat.h>

#include "cli/Command.h"
#include "cli/CompleteSave.h"
#include "cli/Interrupt.h"
#include "flash/FileNameFromUrl.h"
#include "flash/FoundFlashSet.h"
#include "flash/HostMovieName.h"
#include "flash/SafeFileName.h"
#include "flash/ScanJob.h"
#include "movie/ArchiveCapture.h"
#include "movie/MovieAddress.h"
#include "platform/Address.h"
#include "platform/FileError.h"
#include "platform/Text.h"

namespace corvelle::cli {

namespace {

// The list of a terminal: the rows the scan job writes, top row first.
class TerminalPage final : public ScanJobPage {
public:
    explicit TerminalPage(std::u16string address) : m_address(std::move(address)) {}

    std::u16string scanAddress() const override { return m_address; }
    void enableGo(bool) override {}
    void deleteAllRows() override { m_rows.clear(); }
    void insertTopRow(std::u16string_view status) override {
        m_rows.push_front({std::u16string(status), {}});
    }
    void setRowText(int row, int column, std::u16string_view text) override {
        auto& target = m_rows.at(static_cast<size_t>(row));
        (column == 0 ? target.status : target.fileName) = text;
    }
    void listExtraFinds(const std::vector<DeepFind>& finds) override { m_extraFinds = finds; }
    void scanEnded(const TransferResult& result) override { m_result = result; }

    struct Row {
        std::u16string status;
        std::u16string fileName;
    };
    const std::deque<Row>& rows() const { return m_rows; }
    const std::vector<DeepFind>& extraFinds() const { return m_extraFinds; }
    const TransferResult& result() const { return m_result; }

private:
    std::u16string m_address;
    std::deque<Row> m_rows;
    std::vector<DeepFind> m_extraFinds;
    TransferResult m_result;
};

TransferOptions interruptibleTransfers() {
    TransferOptions options;
    options.cancel = &interruptFlag();
    return options;
}

// Runs the scan job for the address as typed; false (after saying why) when the page was not scanned. An
// error page is scanned like any other, with its status told.
bool scan(TerminalPage& page, const Arguments& arguments) {
    ScanJobThread(page, interruptibleTransfers(),
                  arguments.has(DEEP_OPTION.longName) ? ScanDepth::Deep : ScanDepth::Tags);
    const TransferResult& result = page.result();
    const std::string address = wideToUtf8(page.scanAddress());
    if (!result.ok()) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", address.c_str(), result.reason.c_str());
        return false;
    }
    if (result.value.httpStatus >= 400) {
        const std::string text = result.value.httpStatusText.empty() ? "" : " " + result.value.httpStatusText;
        std::fprintf(stderr, "corvelle-cli: %s: HTTP %ld%s (the error page was scanned)\n", address.c_str(),
                     result.value.httpStatus, text.c_str());
    }
    if (result.value.cut) {
        const std::string cap = pageSizeCapText();
        std::fprintf(stderr, "corvelle-cli: %s: the page is longer than %s; only its first %s were scanned\n",
                     address.c_str(), cap.c_str(), cap.c_str());
    }
    return true;
}

// The status of a command whose own work went well: whether the page was scanned whole.
int pageStatus(const TerminalPage& page) {
    return page.result().value.cut ? EXIT_PAGE_CUT : EXIT_OK;
}

// Why movies cannot be saved into folder; empty when they can.
std::string unusableFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return errno == ENOENT ? "no such folder" : errnoText(errno);
    }
    return S_ISDIR(status.st_mode) ? std::string() : "is not a folder";
}

// Downloads one movie; prints one line on standard error and returns whether it was saved.
bool saveMovie(const std::u16string& url, const std::u16string& rowName,
               const std::filesystem::path& folder) {
    // Written escaped, as the records are: a name can hold a newline or a tab.
    const std::string shownName = escapeField(wideToUtf8(rowName));
    // An address that names no file ("/.swf") is saved under its host's name, as the cache lists it.
    const auto fileName =
        safeFileName(isNamelessMovie(rowName) ? ansiToWide(hostMovieName(wideToUtf8(url))) : rowName);
    if (!fileName) {
        std::fprintf(stderr, "%s: not saved: no usable file name in %s\n", shownName.c_str(),
                     wideToUtf8(url).c_str());
        return false;
    }
    TransferProgress progress;
    TransferOptions options = interruptibleTransfers();
    options.progress = &progress;
    try {
        const TransferResult download = DownloadFile(url, folder / wideToUtf8(*fileName), options);
        if (download.ok()) {
            std::fprintf(stderr, "%s: %llu bytes, saved\n", shownName.c_str(),
                         static_cast<unsigned long long>(download.value.bytes));
            return true;
        }
        std::fprintf(stderr, "%s: not saved: %s\n", shownName.c_str(), download.reason.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: not saved after %llu bytes: %s\n", shownName.c_str(),
                     static_cast<unsigned long long>(progress.bytes.load()), error.what());
    }
    return false;
}

std::u16string normalizedAddress(const std::string& typed) {
    return NormalizeAddress(ansiToWide(typed));
}

// The movies of a scanned page as the starts of a complete set: their names resolve against the page.
std::vector<StartMovie> pageMovies(const TerminalPage& page) {
    const std::string address = wideToUtf8(page.scanAddress());
    std::vector<StartMovie> movies;
    for (const std::u16string& url : FoundFlashSet.snapshot()) {
        movies.push_back({wideToUtf8(url), address, address, "page"});
    }
    for (const DeepFind& find : page.extraFinds()) {
        movies.push_back({wideToUtf8(find.url), address, address, wideToUtf8(find.where)});
    }
    return movies;
}

// The name a movie's own address saves it under: its last segment, without the query.
std::u16string movieFileName(std::u16string_view address) {
    return FileNameFromUrl(address.substr(0, address.find_first_of(u"?#")));
}

}  // namespace

int runScan(const Arguments& arguments) {
    InterruptGuard guard;
    TerminalPage page(normalizedAddress(arguments.operands[0]));
    if (!scan(page, arguments)) {
        return interrupted() ? interruptedExitCode() : EXIT_UNAVAILABLE;
    }
    RecordPrinter printer(recordFormat(arguments));
    for (const std::u16string& url : FoundFlashSet.snapshot()) {
        printer.print({wideToUtf8(url)});
    }
    for (const DeepFind& find : page.extraFinds()) {
        printer.print({wideToUtf8(find.url)});
    }
    return printer.flush() ? pageStatus(page) : EXIT_PARTIAL;
}

int runSave(const Arguments& arguments) {
    const std::string& folderName = arguments.operands[1];
    const std::filesystem::path folder = folderName;
    if (const std::string problem = unusableFolder(folder); !problem.empty()) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", folderName.c_str(), problem.c_str());
        return EXIT_CANTCREAT;
    }
    InterruptGuard guard;
    const std::u16string address = normalizedAddress(arguments.operands[0]);
    // A movie's own address is saved as that movie; any other answer is a page to scan.
    const Result<bool> movie = servesMovie(wideToUtf8(address), {}, &interruptFlag());
    if (!movie.ok()) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", wideToUtf8(address).c_str(), movie.reason.c_str());
        return interrupted() ? interruptedExitCode() : EXIT_UNAVAILABLE;
    }
    const bool complete = arguments.has(COMPLETE_OPTION.longName);
    if (movie.value && complete) {
        return saveCompleteSet(wideToUtf8(address),
                               {{wideToUtf8(address), {}, wideToUtf8(address), "address"}}, folder);
    }
    if (movie.value) {
        // A capture in a web archive is saved as it was captured, not as the archive replays it.
        const std::optional<ArchiveCapture> capture = parseArchiveCapture(wideToUtf8(address));
        const std::u16string url = capture ? ansiToWide(rawCaptureAddress(*capture)) : address;
        const bool saved = saveMovie(url, movieFileName(address), folder);
        return interrupted() ? interruptedExitCode() : saved ? EXIT_OK : EXIT_PARTIAL;
    }
    TerminalPage page(address);
    if (!scan(page, arguments)) {
        return interrupted() ? interruptedExitCode() : EXIT_UNAVAILABLE;
    }
    if (complete) {
        return saveCompleteSet(wideToUtf8(address), pageMovies(page), folder);
    }
    // As Save All does: every row from the top; row r holds the set's entry n - 1 - r and is saved under
    // the row's file name, so of two rows with the same name the lower one's movie is what stays.
    const std::vector<std::u16string> urls = FoundFlashSet.snapshot();
    const auto& rows = page.rows();
    bool allSaved = true;
    for (size_t row = 0; row < rows.size() && !interrupted(); ++row) {
        allSaved = saveMovie(urls[rows.size() - 1 - row], rows[row].fileName, folder) && allSaved;
    }
    // The extra finds come below the list's rows, so of two with one file name the extra one stays.
    for (size_t extra = 0; extra < page.extraFinds().size() && !interrupted(); ++extra) {
        const std::u16string& url = page.extraFinds()[extra].url;
        allSaved = saveMovie(url, FileNameFromUrl(url), folder) && allSaved;
    }
    if (interrupted()) {
        return interruptedExitCode();
    }
    return allSaved ? pageStatus(page) : EXIT_PARTIAL;
}

}  // namespace corvelle::cli
