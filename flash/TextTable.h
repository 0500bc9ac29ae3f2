#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelle {

// A hash of a text, eight bytes a step: the texts hashed while a page is read are short names and
// addresses, and a page asks for thousands of them. The bytes after the last whole step are read with whole
// loads: copied into a word in memory a byte at a time, they made the processor wait for the copies before
// it could read the word back.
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
        if (text.size() >= 8) {
            // The last eight bytes of the text, some of them hashed already.
            std::memcpy(&word, bytes + left - 8, 8);
        } else if (left >= 4) {
            // The first four and the last four, which overlap unless there are eight.
            uint32_t first = 0;
            uint32_t last = 0;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + left - 4, 4);
            word = first | static_cast<uint64_t>(last) << 32;
        } else {
            // The first, the middle and the last byte: all of them.
            word = static_cast<uint64_t>(static_cast<uint8_t>(bytes[0])) |
                   static_cast<uint64_t>(static_cast<uint8_t>(bytes[left / 2])) << 8 |
                   static_cast<uint64_t>(static_cast<uint8_t>(bytes[left - 1])) << 16;
        }
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    hash *= MULTIPLIER;
    return hash ^ (hash >> 32);
}

// A hash of a UTF-16 text, sixteen bytes a step. The addresses hashed so are mostly ASCII, every other
// byte of them zero: the second eight bytes of a step are turned by a byte, so that their letters fall on
// the first eight's zeros, and the two are hashed as one word.
inline uint64_t hashWideText(std::u16string_view text) {
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const char* bytes = reinterpret_cast<const char*>(text.data());
    size_t left = text.size() * sizeof(char16_t);
    uint64_t hash = text.size() * MULTIPLIER;
    for (; left >= 16; bytes += 16, left -= 16) {
        uint64_t first = 0;
        uint64_t second = 0;
        std::memcpy(&first, bytes, 8);
        std::memcpy(&second, bytes + 8, 8);
        hash = (hash ^ first ^ std::rotl(second, 8)) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    return hashText({bytes, left}, hash);
}

// Entries found by their hash and a test of their own: the entries in a list in the order they came, and
// their numbers in an array of small slots that is probed in turn. No allocation for each entry, and each
// key hashed once by the caller. Pointers to entries hold until the next add.
template <typename Entry>
class HashedTable {
public:
    // The entry of that hash for which same(entry) holds; nullptr when none.
    template <typename Same>
    Entry* find(uint64_t hash, Same&& same) {
        if (m_slots.empty()) {
            return nullptr;
        }
        const uint32_t check = checkOf(hash);
        for (size_t k = check & m_mask;; k = (k + 1) & m_mask) {
            const Slot slot = m_slots[k];
            if (slot.number == 0) {
                return nullptr;
            }
            if (slot.check == check && same(m_entries[slot.number - 1])) {
                return &m_entries[slot.number - 1];
            }
        }
    }

    // The entry as find gives it, else a new one, made empty and filled in place by fill(entry); true when it
    // was added. (An entry made beside and copied in, stored a field at a time and read back as wider
    // parts, made the processor wait.)
    template <typename Same, typename Fill>
    std::pair<Entry*, bool> findOrAdd(uint64_t hash, Same&& same, Fill&& fill) {
        if ((m_entries.size() + 1) * 2 > m_slots.size()) {
            grow();
        }
        const uint32_t check = checkOf(hash);
        size_t k = check & m_mask;
        for (;; k = (k + 1) & m_mask) {
            const Slot slot = m_slots[k];
            if (slot.number == 0) {
                break;
            }
            if (slot.check == check && same(m_entries[slot.number - 1])) {
                return {&m_entries[slot.number - 1], false};
            }
        }
        Entry& entry = m_entries.emplace_back();
        fill(entry);
        m_slots[k] = {check, static_cast<uint32_t>(m_entries.size())};
        return {&entry, true};
    }

    // Room for that many entries: no growing, and pointers to entries that hold, until there are more.
    void reserve(size_t entries) {
        m_entries.reserve(entries);
        size_t slots = m_slots.empty() ? 64 : m_slots.size();
        while ((entries + 1) * 2 > slots) {
            slots *= 2;
        }
        if (slots > m_slots.size()) {
            place(slots);
        }
    }

    size_t size() const { return m_entries.size(); }

private:
    struct Slot {
        uint32_t check;   // the hash's low half, which also gives the slot's place
        uint32_t number;  // the entry's number from 1; 0: empty
    };

    static uint32_t checkOf(uint64_t hash) { return static_cast<uint32_t>(hash); }

    void grow() { place(m_slots.empty() ? 64 : m_slots.size() * 2); }

    // The entries' numbers placed anew in that many slots.
    void place(size_t slots) {
        const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
        m_mask = slots - 1;
        for (const Slot& slot : old) {
            if (slot.number != 0) {
                size_t k = slot.check & m_mask;
                while (m_slots[k].number != 0) {
                    k = (k + 1) & m_mask;
                }
                m_slots[k] = slot;
            }
        }
    }

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

}  // namespace corvelle
