#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/TextTable.h"

namespace corvelle {
namespace {

struct Named {
    std::string_view name;
    int number = 0;
};

std::pair<Named*, bool> add(HashedTable<Named>& table, std::string_view name, int number, uint64_t hash) {
    return table.findOrAdd(
        hash, [name](const Named& entry) { return entry.name == name; },
        [&](Named& entry) {
            entry.name = name;
            entry.number = number;
        });
}

Named* find(HashedTable<Named>& table, std::string_view name, uint64_t hash) {
    return table.find(hash, [name](const Named& entry) { return entry.name == name; });
}

// Thousands of names, far more than the table starts with: every one is found again after it has grown
// many times, each with the entry it was added with, and adding one again adds nothing.
TEST(HashedTableTest, FindsEveryEntryAfterGrowing) {
    std::vector<std::string> names;
    for (int k = 0; k < 5000; ++k) {
        names.push_back("item" + std::to_string(k));
    }
    HashedTable<Named> table;
    EXPECT_EQ(find(table, "item1", hashText("item1")), nullptr);
    for (size_t k = 0; k < names.size(); ++k) {
        const auto [entry, added] = add(table, names[k], static_cast<int>(k), hashText(names[k]));
        ASSERT_TRUE(added) << names[k];
        EXPECT_EQ(entry->number, static_cast<int>(k));
    }
    EXPECT_EQ(table.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        const Named* entry = find(table, names[k], hashText(names[k]));
        ASSERT_NE(entry, nullptr) << names[k];
        EXPECT_EQ(entry->number, static_cast<int>(k));
        const auto [again, added] = add(table, names[k], -1, hashText(names[k]));
        EXPECT_FALSE(added) << names[k];
        EXPECT_EQ(again->number, static_cast<int>(k));
    }
    EXPECT_EQ(table.size(), names.size());
    EXPECT_EQ(find(table, "item5000", hashText("item5000")), nullptr);
}

// Entries of one hash are told apart by their own test, through growth too.
TEST(HashedTableTest, EntriesOfOneHashStayApart) {
    std::vector<std::string> names;
    for (int k = 0; k < 200; ++k) {
        names.push_back("n" + std::to_string(k));
    }
    HashedTable<Named> table;
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_TRUE(add(table, names[k], static_cast<int>(k), 42).second);
    }
    for (size_t k = 0; k < names.size(); ++k) {
        const Named* entry = find(table, names[k], 42);
        ASSERT_NE(entry, nullptr) << names[k];
        EXPECT_EQ(entry->number, static_cast<int>(k));
    }
    EXPECT_EQ(find(table, "n200", 42), nullptr);
}

// Room made beforehand: entries keep their place while the table fills up to it, and all are found; past it,
// the table grows as before.
TEST(HashedTableTest, ReservedRoomKeepsEntriesInPlace) {
    for (const size_t room : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{1000}}) {
        std::vector<std::string> names;
        for (size_t k = 0; k < room + 100; ++k) {
            names.push_back("entry" + std::to_string(k));
        }
        HashedTable<Named> table;
        table.reserve(room);
        const Named* first = nullptr;
        for (size_t k = 0; k < names.size(); ++k) {
            const auto [entry, added] = add(table, names[k], static_cast<int>(k), hashText(names[k]));
            ASSERT_TRUE(added) << names[k];
            first = k == 0 ? entry : first;
            if (k < room) {
                ASSERT_EQ(find(table, names[0], hashText(names[0])), first) << "room " << room << ", " << k;
            }
        }
        for (size_t k = 0; k < names.size(); ++k) {
            const Named* entry = find(table, names[k], hashText(names[k]));
            ASSERT_NE(entry, nullptr) << names[k];
            EXPECT_EQ(entry->number, static_cast<int>(k));
        }
    }
}

// The hash reads every byte of a text, the last ones of a partial word too, and its length; the table
// keeps its low half, so that half alone tells the texts apart.
TEST(HashedTableTest, HashTellsTextsApartByEveryByte) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::set<uint64_t> hashes;
    size_t texts = 0;
    for (size_t size = 0; size <= text.size(); ++size) {
        const std::string_view prefix = std::string_view(text).substr(0, size);
        hashes.insert(hashText(prefix) & 0xFFFFFFFFU);
        ++texts;
        for (size_t k = 0; k < size; ++k) {
            std::string changed(prefix);
            changed[k] = 'A';
            hashes.insert(hashText(changed) & 0xFFFFFFFFU);
            ++texts;
        }
    }
    EXPECT_EQ(hashes.size(), texts);
    EXPECT_NE(hashText(std::string_view("\0", 1)), hashText(std::string_view("\0\0", 2)));
    EXPECT_NE(hashText("same", 1), hashText("same", 2));
}

// The same for UTF-16 texts, where two words are taken as one: ASCII addresses are told apart by every
// unit, and so are units beyond ASCII.
TEST(HashedTableTest, WideHashTellsTextsApartByEveryUnit) {
    const std::u16string text = u"http://example.com/games/a0123456789bcdefghijklmnop.swf";
    std::set<uint64_t> hashes;
    size_t texts = 0;
    for (size_t size = 0; size <= text.size(); ++size) {
        const std::u16string_view prefix = std::u16string_view(text).substr(0, size);
        hashes.insert(hashWideText(prefix) & 0xFFFFFFFFU);
        ++texts;
        for (size_t k = 0; k < size; ++k) {
            for (const char16_t unit : {u'Z', u'\u00E9', u'\u4E2D'}) {
                std::u16string changed(prefix);
                changed[k] = unit;
                hashes.insert(hashWideText(changed) & 0xFFFFFFFFU);
                ++texts;
            }
        }
    }
    EXPECT_EQ(hashes.size(), texts);
}

}  // namespace
}  // namespace corvelle
