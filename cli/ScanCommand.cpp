#include "cli/ScanCommand.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string_view>

#include "cli/Command.h"
#include "flash/FoundFlashSet.h"
#include "flash/SafeFileName.h"
#include "flash/ScanJob.h"
#include "platform/Address.h"
#include "platform/FileError.h"
#include "platform/Text.h"

namespace corvelle::cli {

namespace {

// Set by Ctrl-C or a termination request: the transfer ends, its temporary file is removed, and the
// command exits instead of leaving half a movie behind.
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) {
    interrupted.store(true);
}

constexpr int EXIT_INTERRUPTED = 130;

class InterruptGuard {
public:
    InterruptGuard() {
        m_previousInt = std::signal(SIGINT, onInterrupt);
        m_previousTerm = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, m_previousInt);
        std::signal(SIGTERM, m_previousTerm);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*m_previousInt)(int);
    void (*m_previousTerm)(int);
};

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
    void scanEnded(const TransferResult& result) override { m_result = result; }

    struct Row {
        std::u16string status;
        std::u16string fileName;
    };
    const std::deque<Row>& rows() const { return m_rows; }
    const TransferResult& result() const { return m_result; }

private:
    std::u16string m_address;
    std::deque<Row> m_rows;
    TransferResult m_result;
};

TransferOptions interruptibleTransfers() {
    TransferOptions options;
    options.cancel = &interrupted;
    return options;
}

// Runs the scan job for the address as typed; false (after saying why) when the page was not scanned.
bool scan(TerminalPage& page) {
    ScanJobThread(page, interruptibleTransfers());
    if (!page.result().ok()) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", wideToUtf8(page.scanAddress()).c_str(),
                     page.result().reason.c_str());
    }
    return page.result().ok();
}

// Downloads one movie; prints one line on standard error and returns whether it was saved.
bool saveMovie(const std::u16string& url, const std::u16string& rowName,
               const std::filesystem::path& folder) {
    const std::string shownName = wideToUtf8(rowName);
    const auto fileName = safeFileName(rowName);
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

}  // namespace

int runScan(const std::vector<std::string>& arguments) {
    InterruptGuard guard;
    TerminalPage page(normalizedAddress(arguments[0]));
    if (!scan(page)) {
        return interrupted ? EXIT_INTERRUPTED : EXIT_UNAVAILABLE;
    }
    for (const std::u16string& url : FoundFlashSet.snapshot()) {
        std::printf("%s\n", wideToUtf8(url).c_str());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_PARTIAL;
}

int runSave(const std::vector<std::string>& arguments) {
    const std::filesystem::path folder = arguments[1];
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "corvelle-cli: %s: no such folder\n", arguments[1].c_str());
        return EXIT_UNAVAILABLE;
    }
    InterruptGuard guard;
    TerminalPage page(normalizedAddress(arguments[0]));
    if (!scan(page)) {
        return interrupted ? EXIT_INTERRUPTED : EXIT_UNAVAILABLE;
    }
    // As Save All does: every row from the top; row r holds the set's entry n - 1 - r and is saved under
    // the row's file name, so of two rows with the same name the lower one's movie is what stays.
    const std::vector<std::u16string> urls = FoundFlashSet.snapshot();
    const auto& rows = page.rows();
    bool allSaved = true;
    for (size_t row = 0; row < rows.size() && !interrupted; ++row) {
        allSaved = saveMovie(urls[rows.size() - 1 - row], rows[row].fileName, folder) && allSaved;
    }
    if (interrupted) {
        return EXIT_INTERRUPTED;
    }
    return allSaved ? EXIT_OK : EXIT_PARTIAL;
}

}  // namespace corvelle::cli
