#include "cache/EntryChecks.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace corvelle {
namespace {

// Below this many entries a thread costs more than it saves.
constexpr size_t ENTRIES_PER_THREAD = 64;
constexpr size_t MAX_THREADS = 4;

size_t threadsFor(size_t entries) {
    if (entries < 2 * ENTRIES_PER_THREAD) {
        return 1;
    }
    // Asking costs a file read; the walk asks once.
    static const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
    return std::clamp<size_t>(entries / ENTRIES_PER_THREAD, 1, std::min(cores, MAX_THREADS));
}

}  // namespace

std::vector<EntryOutcome> checkEntries(int folderFd, const std::vector<std::string>& names,
                                       CacheEntryKind kind) {
    std::vector<EntryOutcome> outcomes(names.size());
    const size_t threads = threadsFor(names.size());
    std::vector<std::exception_ptr> failures(threads);
    // Every thread takes every threads-th name, so that the large and the small entries spread evenly.
    const auto work = [&](size_t first) {
        try {
            for (size_t i = first; i < names.size(); i += threads) {
                const int fd = ::openat(folderFd, names[i].c_str(),
                                        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
                if (fd < 0) {
                    outcomes[i].openError = errno;
                    continue;
                }
                outcomes[i].check = checkCacheEntry(fd, kind);
                ::close(fd);
            }
        } catch (...) {
            failures[first] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (size_t first = 1; first < threads; ++first) {
        helpers.emplace_back(work, first);
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return outcomes;
}

}  // namespace corvelle
