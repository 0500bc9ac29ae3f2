#include "flash/FoundFlashSet.h"

#include <algorithm>
#include <utility>

namespace corvelle {

// std::u16string compares through char_traits<char16_t>, whose char16_t is unsigned: that is the ordinal
// order of code units the set promises.
constinit FlashUrlSet FoundFlashSet;

void FlashUrlSet::clear() {
    std::vector<std::u16string> old;
    {
        const std::lock_guard guard(m_lock);
        old.swap(m_entries);
    }
    // The old entries are freed here, outside the lock.
}

bool FlashUrlSet::insert(std::u16string url) {
    const std::lock_guard guard(m_lock);
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), url);
    if (place != m_entries.end() && *place == url) {
        return false;
    }
    m_entries.insert(place, std::move(url));
    return true;
}

void FlashUrlSet::replace(std::vector<std::u16string> urls) {
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    {
        const std::lock_guard guard(m_lock);
        m_entries.swap(urls);
    }
}

size_t FlashUrlSet::size() const {
    const std::lock_guard guard(m_lock);
    return m_entries.size();
}

bool FlashUrlSet::empty() const {
    const std::lock_guard guard(m_lock);
    return m_entries.empty();
}

std::optional<std::u16string> FlashUrlSet::at(size_t position) const {
    const std::lock_guard guard(m_lock);
    if (position >= m_entries.size()) {
        return std::nullopt;
    }
    return m_entries[position];
}

std::vector<std::u16string> FlashUrlSet::snapshot() const {
    const std::lock_guard guard(m_lock);
    return m_entries;
}

}  // namespace corvelle
