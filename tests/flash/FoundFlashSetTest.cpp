#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flash/FoundFlashSet.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

using Urls = std::vector<std::u16string>;

struct OrderCase {
    const char* name;
    Urls inserted;
    Urls ordered;
};

class SetOrder : public ::testing::TestWithParam<OrderCase> {};

// Both ways of filling the set (one insert at a time, as a scan would; one replace, as a scan publishes)
// must give the same order and drop the same duplicates.
TEST_P(SetOrder, KeepsOrdinalOrderAndOneOfEach) {
    const OrderCase& c = GetParam();

    FlashUrlSet byInsert;
    size_t added = 0;
    for (const auto& url : c.inserted) {
        added += byInsert.insert(url) ? 1 : 0;
    }
    EXPECT_EQ(byInsert.snapshot(), c.ordered);
    EXPECT_EQ(added, c.ordered.size()) << "insert must report whether it added";

    FlashUrlSet byReplace;
    byReplace.insert(u"http://stale.example/old.swf");
    byReplace.replace(c.inserted);
    EXPECT_EQ(byReplace.snapshot(), c.ordered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetOrder,
    ::testing::Values(
        OrderCase{"a_before_b",
                  {u"http://example.com/b.swf", u"http://example.com/a.swf"},
                  {u"http://example.com/a.swf", u"http://example.com/b.swf"}},
        OrderCase{"capital_before_small",
                  {u"http://example.com/a.swf", u"http://example.com/Z.swf"},
                  {u"http://example.com/Z.swf", u"http://example.com/a.swf"}},
        OrderCase{"same_url_once",
                  {u"http://example.com/a.swf", u"http://example.com/a.swf", u"http://example.com/a.swf"},
                  {u"http://example.com/a.swf"}},
        OrderCase{"letter_case_makes_two",
                  {u"http://example.com/a.swf", u"http://example.com/A.swf"},
                  {u"http://example.com/A.swf", u"http://example.com/a.swf"}},
        OrderCase{"prefix_first",
                  {u"http://example.com/a.swf?x", u"http://example.com/a.swf"},
                  {u"http://example.com/a.swf", u"http://example.com/a.swf?x"}},
        // Code units, not code points: the surrogate 0xD83D of U+1F3AE is below U+FF01, and 0xE9 above 'z'.
        OrderCase{"code_units_unsigned",
                  {u"/\uFF01.swf", u"/\U0001F3AE.swf", u"/\u00E9.swf", u"/z.swf"},
                  {u"/z.swf", u"/\u00E9.swf", u"/\U0001F3AE.swf", u"/\uFF01.swf"}},
        OrderCase{"empty", {}, {}}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(FlashUrlSet, AnswersEveryPositionAndNothingBeyond) {
    FlashUrlSet set;
    set.replace({u"c", u"a", u"b"});
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.at(0), u"a");
    EXPECT_EQ(set.at(2), u"c");
    EXPECT_EQ(set.at(3), std::nullopt);

    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.at(0), std::nullopt);
}

// A reader on another thread must see a whole result or another whole result, never a mixture, while a
// scan publishes (and a job clears) over and over.
TEST(FlashUrlSet, ReadersNeverSeeAHalfChangedSet) {
    Urls small, large;
    for (int i = 0; i < 3; ++i) {
        small.push_back(u"http://small.example/" + std::u16string(1, char16_t(u'a' + i)) + u".swf");
    }
    for (int i = 0; i < 200; ++i) {
        large.push_back(u"http://large.example/" + std::u16string(1, char16_t(0x4E00 + i)) + u".swf");
    }

    FlashUrlSet set;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int round = 0; round < 3000; ++round) {
            set.clear();
            set.replace(round % 2 ? small : large);
        }
        done = true;
    });

    size_t torn = 0, reads = 0;
    while (!done) {
        const Urls seen = set.snapshot();
        torn += (seen.empty() || seen == small || seen == large) ? 0 : 1;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0u) << "of " << reads << " snapshots";
}

}  // namespace
}  // namespace corvelle
