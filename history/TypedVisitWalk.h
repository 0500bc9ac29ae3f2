#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "history/SqliteReader.h"

namespace corvelle {

// The pages (a browser's rows of addresses) the user typed, the one typed most recently first, each once.
//
// First it walks back through the newest visits along the browser's own index of visit times, which finds
// the typed ones at once wherever the user types addresses at all; when that walk ends before the caller
// has enough, one pass over all the older visits finds the rest. So a history of a million visits is read
// in milliseconds when the user types, and in one pass over its visits when hardly ever.
class TypedVisitWalk {
public:
    // How many of the newest visits the first walk looks at.
    static constexpr int64_t NEWEST_VISITS = 5000;

    // newest: the newest visits, newest first, LIMIT ?1: a page's id, the visit's time, and whether the
    // visit was typed. older: the typed visits up to time ?1 (inclusive), one row per page with the time of
    // its newest, newest first. The browser's other parameters are bound already.
    TypedVisitWalk(std::unique_ptr<SqliteStatement> newest, std::unique_ptr<SqliteStatement> older,
                   int64_t newestVisits = NEWEST_VISITS);

    struct Page {
        int64_t id;
        int64_t typedAt;
    };
    // Hands the pages to take, one by one, until it answers false or there are no more.
    void forEachPage(const std::function<bool(const Page&)>& take);

private:
    std::optional<Page> next();

    std::unique_ptr<SqliteStatement> m_newest;
    std::unique_ptr<SqliteStatement> m_older;
    int64_t m_newestVisits;
    bool m_inOlder = false;
    int64_t m_walked = 0;
    int64_t m_oldestWalked = 0;
    std::unordered_set<int64_t> m_seen;
};

}  // namespace corvelle
