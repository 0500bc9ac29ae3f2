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
    void print(const FlashFileRows::Row& row) {
        for (size_t column = 0; column < row.size(); ++column) {
            m_pending += row[column];
            m_pending += column + 1 < row.size() ? '\t' : '\n';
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
    std::string m_pending;
    bool m_ok = true;
};

int unavailable(const std::string& message) {
    std::fprintf(stderr, "corvelle-cli: %s\n", message.c_str());
    return EXIT_UNAVAILABLE;
}

}  // namespace

int runCache(const std::vector<std::string>& arguments) {
    std::string folder;
    if (arguments.empty()) {
        Result<std::string> location = LocateCacheFolder();
        if (!location.ok()) {
            return unavailable("cannot locate the cache folder: " + location.reason);
        }
        folder = std::move(location.value);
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
    ScanCacheFolder(folder, rows);
    RowPrinter printer;
    rows.forEachRow([&printer](const FlashFileRows::Row& row) { printer.print(row); });
    if (!printer.flush()) {
        std::fprintf(stderr, "corvelle-cli: cannot write the list: %s\n", errnoText(errno).c_str());
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
