#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelle {

// A hash of a text, eight bytes a step: the texts hashed while a page is read are short names and
// addresses, and a page asks for thousands of them. Never 0.
inline uint64_t hashText(std::string_view text, uint64_t seed = 0) {
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const char* bytes = text.data();
    size_t left = text.size();
    uint64_t hash = (seed + text.size()) * MULTIPLIER;
    for (; left >= 8; bytes += 8, left -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    if (left > 0) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    hash *= MULTIPLIER;
    return (hash ^ (hash >> 32)) | 1;
}

// Entries found by their hash and a test of their own, kept in one array that is probed in turn: no
// allocation for each entry, and each key hashed once by the caller. Pointers to entries hold until the
// next add.
template <typename Entry>
class HashedTable {
public:
    // The entry of that hash for which same(entry) holds; nullptr when none.
    template <typename Same>
    Entry* find(uint64_t hash, Same&& same) {
        if (m_slots.empty()) {
            return nullptr;
        }
        for (size_t k = hash & m_mask;; k = (k + 1) & m_mask) {
            Slot& slot = m_slots[k];
            if (slot.hash == 0) {
                return nullptr;
            }
            if (slot.hash == hash && same(slot.entry)) {
                return &slot.entry;
            }
        }
    }

    // The entry as find gives it, else a new one that make() gives; true when it was added.
    template <typename Same, typename Make>
    std::pair<Entry*, bool> findOrAdd(uint64_t hash, Same&& same, Make&& make) {
        if ((m_size + 1) * 2 > m_slots.size()) {
            grow();
        }
        size_t k = hash & m_mask;
        for (;; k = (k + 1) & m_mask) {
            Slot& slot = m_slots[k];
            if (slot.hash == 0) {
                break;
            }
            if (slot.hash == hash && same(slot.entry)) {
                return {&slot.entry, false};
            }
        }
        m_slots[k].hash = hash;
        m_slots[k].entry = make();
        ++m_size;
        return {&m_slots[k].entry, true};
    }

    size_t size() const { return m_size; }

private:
    struct Slot {
        uint64_t hash = 0;  // 0: empty
        Entry entry{};
    };

    void grow() {
        const size_t slots = m_slots.empty() ? 64 : m_slots.size() * 2;
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
        m_mask = m_slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.hash != 0) {
                size_t k = slot.hash & m_mask;
                while (m_slots[k].hash != 0) {
                    k = (k + 1) & m_mask;
                }
                m_slots[k] = std::move(slot);
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

}  // namespace corvelle
