#include "cli/ScanCommand.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string_view>

#include "cli/Command.h"
#include "flash/FileNameFromUrl.h"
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

    struct Row {
        std::u16string status;
        std::u16string fileName;
    };
    const std::deque<Row>& rows() const { return m_rows; }

private:
    std::u16string m_address;
    std::deque<Row> m_rows;
};

TransferOptions interruptibleTransfers() {
    TransferOptions options;
    options.cancel = &interrupted;
    return options;
}

// The arguments without the deep option, and whether it was given.
struct ScanRequest {
    std::vector<std::string> arguments;
    ScanDepth depth = ScanDepth::Tags;
};

ScanRequest scanRequest(const std::vector<std::string>& arguments) {
    ScanRequest request;
    for (const std::string& argument : arguments) {
        if (argument == DEEP_OPTION) {
            request.depth = ScanDepth::Deep;
        } else {
            request.arguments.push_back(argument);
        }
    }
    return request;
}

// Runs the scan job for the address as typed; false (after saying why) when the page was not scanned.
bool scan(TerminalPage& page, ScanDepth depth, ScanOutcome& outcome) {
    ScanJobThread(page, interruptibleTransfers(), &outcome, depth);
    if (!outcome.fetched) {
        std::fprintf(stderr, "corvelle-cli: %s: %s\n", wideToUtf8(page.scanAddress()).c_str(),
                     outcome.failure.c_str());
    }
    return outcome.fetched;
}

// Downloads one movie; prints one line on standard error and returns whether it was saved.
bool saveMovie(const std::u16string& url, const std::u16string& rowName,
               const std::filesystem::path& folder) {
    const std::string shownName = wideToUtf8(rowName);
    const auto fileName = SafeFileName(rowName);
    if (!fileName) {
        std::fprintf(stderr, "%s: not saved: no usable file name in %s\n", shownName.c_str(),
                     wideToUtf8(url).c_str());
        return false;
    }
    TransferReport report;
    try {
        if (DownloadFile(url, folder / wideToUtf8(*fileName), interruptibleTransfers(), &report)) {
            std::fprintf(stderr, "%s: %llu bytes, saved\n", shownName.c_str(),
                         static_cast<unsigned long long>(report.bytes));
            return true;
        }
        std::fprintf(stderr, "%s: not saved: %s\n", shownName.c_str(), report.reason.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: not saved after %llu bytes: %s\n", shownName.c_str(),
                     static_cast<unsigned long long>(report.bytes), error.what());
    }
    return false;
}

std::u16string normalizedAddress(const std::string& typed) {
    return NormalizeAddress(ansiToWide(typed));
}

}  // namespace

int runScan(const std::vector<std::string>& arguments) {
    const ScanRequest request = scanRequest(arguments);
    InterruptGuard guard;
    TerminalPage page(normalizedAddress(request.arguments[0]));
    ScanOutcome outcome;
    if (!scan(page, request.depth, outcome)) {
        return interrupted ? EXIT_INTERRUPTED : EXIT_UNAVAILABLE;
    }
    for (const std::u16string& url : FoundFlashSet.snapshot()) {
        std::printf("%s\n", wideToUtf8(url).c_str());
    }
    for (const DeepFind& find : outcome.extraFinds) {
        std::printf("%s\n", wideToUtf8(find.url).c_str());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_PARTIAL;
}

int runSave(const std::vector<std::string>& arguments) {
    const ScanRequest request = scanRequest(arguments);
    const std::filesystem::path folder = request.arguments[1];
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "corvelle-cli: %s: no such folder\n", request.arguments[1].c_str());
        return EXIT_UNAVAILABLE;
    }
    InterruptGuard guard;
    TerminalPage page(normalizedAddress(request.arguments[0]));
    ScanOutcome outcome;
    if (!scan(page, request.depth, outcome)) {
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
    // The extra finds come below the list's rows, so of two with one file name the extra one stays.
    for (size_t extra = 0; extra < outcome.extraFinds.size() && !interrupted; ++extra) {
        const std::u16string& url = outcome.extraFinds[extra].url;
        allSaved = saveMovie(url, FileNameFromUrl(url), folder) && allSaved;
    }
    if (interrupted) {
        return EXIT_INTERRUPTED;
    }
    return allSaved ? EXIT_OK : EXIT_PARTIAL;
}

}  // namespace corvelle::cli
