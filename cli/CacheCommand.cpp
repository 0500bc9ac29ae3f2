#include "cli/CacheCommand.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "cli/Command.h"
#include "pages/cachescan/CacheScanner.h"
#include "pages/cachescan/FlashFileRows.h"
#include "platform/FileError.h"

namespace corvelle::cli {
namespace {

// One write per 64 KiB rather than one per row.
class RowPrinter {
public:
    explicit RowPrinter(size_t columns) : m_columns(columns) {}

    void print(const FlashFileRows::Row& row) {
        for (size_t column = 0; column < m_columns; ++column) {
            m_pending += row[column];
            m_pending += column + 1 < m_columns ? '\t' : '\n';
        }
        if (m_pending.size() >= 65536) {
            flush();
        }
    }
    // False when standard output could not take everything.
    bool flush() {
        m_ok = m_ok && std::fwrite(m_pending.data(), 1, m_pending.size(), stdout) == m_pending.size();
        m_pending.clear();
        return m_ok && std::fflush(stdout) == 0;
    }

private:
    size_t m_columns;
    std::string m_pending;
    bool m_ok = true;
};

int unavailable(const std::string& message) {
    std::fprintf(stderr, "corvelle-cli: %s\n", message.c_str());
    return EXIT_UNAVAILABLE;
}

}  // namespace

int runCache(const std::vector<std::string>& options) {
    bool urls = false;
    bool verbose = false;
    std::vector<std::string> arguments;
    for (const std::string& argument : options) {
        if (argument == "--urls") {
            urls = true;
        } else if (argument == "--verbose") {
            verbose = true;
        } else {
            arguments.push_back(argument);
        }
    }
    std::string folder;
    if (arguments.empty()) {
        const CacheFolderLocation location = LocateCacheFolder();
        if (!location.located) {
            return unavailable("cannot locate the cache folder: " + location.problem);
        }
        folder = location.path;
    } else if (arguments[0].empty()) {
        std::fprintf(stderr, "corvelle-cli: the folder name is empty\n");
        return EXIT_USAGE;
    } else {
        // The same form the located folder takes: one separator appended, whatever the name ends with.
        folder = arguments[0] + '/';
    }
    const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0) {
        return unavailable("cannot read the cache folder " + folder + ": " + errnoText(errno));
    }
    ::close(probe);

    FlashFileRows rows;
    SkippedEntryReport report;
    if (verbose) {
        report = [](const std::string& path, const std::string& reason) {
            std::fprintf(stderr, "corvelle-cli: skipped %s: %s\n", path.c_str(), reason.c_str());
        };
    }
    ScanCacheFolder(folder, rows, report);
    RowPrinter printer(urls ? FLASH_FILE_COLUMNS : FLASH_FILE_URL_COLUMN);
    rows.forEachRow([&printer](const FlashFileRows::Row& row) { printer.print(row); });
    if (!printer.flush()) {
        std::fprintf(stderr, "corvelle-cli: cannot write the list: %s\n", errnoText(errno).c_str());
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
