#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "history/BrowserHistory.h"
#include "history/TypedAddress.h"

namespace corvelle {

// The history databases of the user's browsers, Firefox's first. A profile without its database is noted.
// Reads profiles.ini files (with inih): call it on the window's thread.
std::vector<HistoryDatabase> findHistoryDatabases(const UserFolders& folders,
                                                  std::vector<std::string>& notes);

struct HistoryReadOptions {
    size_t limit = TYPED_ADDRESS_LIMIT;
    // For each database's query; a database that takes longer is passed over.
    std::chrono::milliseconds budget{5000};
    // Set from another thread to stop reading soon: what was read so far is returned.
    const std::atomic<bool>* cancel = nullptr;
};

struct HistoryReading {
    // Newest first, each address once, at most the limit.
    std::vector<TypedAddress> addresses;
    // One line for each database passed over, and why.
    std::vector<std::string> notes;
};

// The addresses the user typed in the browsers, read from private copies of their databases, which are
// removed again: nothing of the history is kept or written anywhere. A database that is missing, locked
// beyond reading, damaged or of a schema not read here is passed over with a note. Any thread.
HistoryReading readTypedAddresses(const std::vector<HistoryDatabase>& databases,
                                  const HistoryReadOptions& options = {});

}  // namespace corvelle
