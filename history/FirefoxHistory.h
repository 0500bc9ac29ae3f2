#pragma once

#include "history/BrowserHistory.h"

namespace corvelle {

// Firefox and Firefox ESR: the profiles that profiles.ini lists, and each profile's places.sqlite.
class FirefoxHistory final : public BrowserHistory {
public:
    void findDatabases(const UserFolders& folders, std::vector<HistoryDatabase>& found,
                       std::vector<std::string>& notes) const override;
    std::vector<TypedAddress> readTypedAddresses(SqliteConnection& database, const std::string& source,
                                                 size_t limit) const override;
};

}  // namespace corvelle
