#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

// An ordered set of absolute movie URLs that the scan job's thread and the user-interface thread share.
//
// Order: ordinal over the UTF-16 code units taken as unsigned numbers, the first differing unit decides
// and a text sorts before any longer text it starts; so a capital letter sorts before every small one.
// No two entries are equal; there is no case folding.
//
// Every operation holds the set's one lock for its whole length, so a reader sees the contents from
// before a change or from after it, never a half-made mixture; a scan therefore collects its result
// apart and publishes it with replace(). Readers take what they need (the size, one entry, a snapshot)
// and work on that copy. Keep it so: nothing may call out of the set while its lock is held (no
// callback, no call into the user-interface thread). The scan job waits on the user-interface thread
// while it updates the list, so a job holding this lock there would deadlock with a reader. Positions
// count in the set's order and are answered in constant time, so reading every position (Save All)
// stays linear.
class FlashUrlSet {
public:
    FlashUrlSet() = default;
    FlashUrlSet(const FlashUrlSet&) = delete;
    FlashUrlSet& operator=(const FlashUrlSet&) = delete;

    void clear();
    // Adds url in its place; returns false and changes nothing when an equal entry is present.
    bool insert(std::u16string url);
    // Makes urls the whole contents in one step; they need not be sorted, and duplicates count once.
    void replace(std::vector<std::u16string> urls);

    size_t size() const;
    bool empty() const;
    // The entry at position in the set's order, or nothing when position is past the last entry.
    std::optional<std::u16string> at(size_t position) const;
    // Every entry, first to last.
    std::vector<std::u16string> snapshot() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::u16string> m_entries;  // sorted, unique
};

// The movies found by the last web scan: the one set of the process, empty at start.
extern FlashUrlSet FoundFlashSet;

}  // namespace corvelle
