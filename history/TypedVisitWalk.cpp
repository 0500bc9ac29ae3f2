/*
 * Runs two prepared queries one after the other and hands out each page id once, moving to the
 * second only when the first filled its limit.
 */
#include "history/TypedVisitWalk.h"

#include <utility>

namespace corvelle {

TypedVisitWalk::TypedVisitWalk(std::unique_ptr<SqliteStatement> newest,
                               std::unique_ptr<SqliteStatement> older, int64_t newestVisits)
    : m_newest(std::move(newest)), m_older(std::move(older)), m_newestVisits(newestVisits) {
    m_newest->bind(1, newestVisits);
}

void TypedVisitWalk::forEachPage(const std::function<bool(const Page&)>& take) {
    for (std::optional<Page> page = next(); page && take(*page); page = next()) {
    }
}

std::optional<TypedVisitWalk::Page> TypedVisitWalk::next() {
    while (!m_inOlder) {
        if (!m_newest->step()) {
            // Fewer rows than the limit means the visits themselves ran out, so the older pass
            // could add nothing.
            if (m_walked < m_newestVisits) {
                return std::nullopt;  // the walk saw every visit there is
            }
            m_inOlder = true;
            // The bound is inclusive, so visits that share the oldest walked time but were cut off
            // by the limit are still found; m_seen drops the repeats.
            m_older->bind(1, m_oldestWalked);
            break;
        }
        ++m_walked;
        m_oldestWalked = m_newest->integer(1);
        if (m_newest->integer(2) != 0 && m_seen.insert(m_newest->integer(0)).second) {
            return Page{m_newest->integer(0), m_newest->integer(1)};
        }
    }
    while (m_older->step()) {
        if (m_seen.insert(m_older->integer(0)).second) {
            return Page{m_older->integer(0), m_older->integer(1)};
        }
    }
    return std::nullopt;
}

}  // namespace corvelle
