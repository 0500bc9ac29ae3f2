#pragma once

#include "history/BrowserHistory.h"

namespace corvelle {

// Chromium and Google Chrome: each profile folder of their user data folder, and its History database.
class ChromiumHistory final : public BrowserHistory {
public:
    // The newest schema version of History this program was made for. A database says in its meta table
    // which oldest version can still read it; one that needs a newer reader is passed over.
    static constexpr int64_t NEWEST_KNOWN_SCHEMA = 70;

    void findDatabases(const UserFolders& folders, std::vector<HistoryDatabase>& found,
                       std::vector<std::string>& notes) const override;
    std::vector<TypedAddress> readTypedAddresses(SqliteConnection& database, const std::string& source,
                                                 size_t limit) const override;
};

}  // namespace corvelle
