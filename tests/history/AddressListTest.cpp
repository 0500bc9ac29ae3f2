// Which addresses are one, which may be listed, and how the lists of the registry file and the browsers
// become the address box's list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/AddressList.h"

namespace corvelle {
namespace {

// Holds the address list to its rules, from the single address up to the finished list: the key
// that makes two spellings one address, the filter for what may be listed, and the choice between
// typed text and stored address. The merging, ordering and collecting tests then build on these,
// since duplicates there are expected to fall out by key and not by spelling.
TEST(AddressKey, IsTheAddressAScanFetches) {
    const struct {
        const char* address;
        // The host is lower-cased but the path keeps its case, and a missing path becomes "/" even
        // before a query or fragment.
        const char* key;
    } cases[] = {
        {"example.com", "http://example.com/"},
        {"example.com/games/", "http://example.com/games/"},
        {"http://Example.COM/Games/", "http://example.com/Games/"},
        {"https://example.com?q=1#top", "https://example.com/?q=1#top"},
        {"https://example.com#top", "https://example.com/#top"},
        {"httpbin.org", "httpbin.org"},  // begins with "http": fetched as typed
        {"", "http:///"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressKey(c.address), c.key) << c.address;
    }
}

TEST(ListableAddress, IsAWebAddressSomeoneCouldHaveTyped) {
    const struct {
        // A string, not a pointer, because two rows are built at run time: 20 + 2000 characters
        // must pass and 20 + 2100 must not.
        std::string url;
        bool listable;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/", true},
        {"https://example.com/" + std::string(2000, 'a'), true},
        {"https://example.com/" + std::string(2100, 'a'), false},
        {"http://", false},
        {"file:///home/user/movie.swf", false},
        {"ftp://example.com/movie.swf", false},
        {"javascript:alert(1)", false},
        {"view-source:https://example.com/", false},
        {"data:text/html,<p>", false},
        {"https://example.com/\nsecond line", false},
        {"https://example.com/\x7f", false},
        {"httpx://example.com/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isListableAddress(c.url), c.listable) << c.url;
    }
}

TEST(TypedText, LeadsToTheAddressWhenTheScanWouldFetchIt) {
    EXPECT_TRUE(typedTextLeadsTo("example.org/games/", "http://example.org/games/"));
    EXPECT_TRUE(typedTextLeadsTo("example.org", "http://example.org/"));
    EXPECT_TRUE(typedTextLeadsTo("https://example.org/", "https://example.org/"));
    // A scan takes "example.org" as http, so the bare text would lead it to another address than
    // the https one the browser reached.
    EXPECT_FALSE(typedTextLeadsTo("example.org", "https://example.org/"));
    EXPECT_FALSE(typedTextLeadsTo("exa", "http://example.org/"));
    EXPECT_FALSE(typedTextLeadsTo("", "http://example.org/"));
}

TypedAddress typed(const std::string& address, int64_t at = 0) {
    return TypedAddress{address, at, "test"};
}

std::vector<std::string> addressesOf(const std::vector<TypedAddress>& list) {
    std::vector<std::string> out;
    for (const TypedAddress& address : list) {
        out.push_back(address.address);
    }
    return out;
}

TEST(Merging, PutsTheUsersOwnListFirstThenTheBrowsersEachAddressOnce) {
    const std::vector<TypedAddress> own = {typed("zebra.example/"), typed("example.com"),
                                           typed("http://example.com/")};
    const std::vector<TypedAddress> browsers = {typed("https://new.example/", 30),
                                                typed("http://Example.com/", 20), typed("zebra.example/", 10),
                                                typed("https://old.example/", 5)};
    EXPECT_EQ(addressesOf(mergeTypedAddresses(own, browsers, TYPED_ADDRESS_LIMIT)),
              (std::vector<std::string>{"zebra.example/", "example.com", "https://new.example/",
                                        "https://old.example/"}));
    // The limit counts what remains after duplicates are dropped: the user's three entries fill
    // only two places, which leaves one for the newest browser address.
    EXPECT_EQ(addressesOf(mergeTypedAddresses(own, browsers, 3)),
              (std::vector<std::string>{"zebra.example/", "example.com", "https://new.example/"}));
}

TEST(Merging, OrdersTheBrowsersListsByTimeAndKeepsTheFirstOfEqualTimes) {
    std::vector<TypedAddress> browsers;
    for (int n = 0; n < 40; ++n) {
        // Each time is given to two sites, n and n + 20: time 19 to site19 and site39, time 18 to
        // site18 and site38. The one added first must stay ahead.
        browsers.push_back(typed("https://site" + std::to_string(n) + ".example/", n % 20));
    }
    const std::vector<TypedAddress> newest = newestFirst(browsers, TYPED_ADDRESS_LIMIT);
    ASSERT_EQ(newest.size(), TYPED_ADDRESS_LIMIT);
    EXPECT_EQ(newest[0].address, "https://site19.example/");
    EXPECT_EQ(newest[1].address, "https://site39.example/");
    EXPECT_EQ(newest[2].address, "https://site18.example/");
}

TEST(Collector, TakesListableAddressesOnceUpToItsLimit) {
    TypedAddressCollector collector(2, "places.sqlite");
    collector.add("example.org", "http://example.org/", 3);
    // Neither this repeat nor the file address below may use up a place, so the collector still
    // has room for one more.
    collector.add("http://example.org/", "http://example.org/", 2);
    collector.add("file:///movie.swf", "file:///movie.swf", 2);
    EXPECT_FALSE(collector.full());
    collector.add("https://b.example/", "https://b.example/", 1);
    EXPECT_TRUE(collector.full());
    // Adding to a full collector changes nothing.
    collector.add("https://c.example/", "https://c.example/", 0);
    EXPECT_EQ(collector.take(), (std::vector<TypedAddress>{{"example.org", 3, "places.sqlite"},
                                                           {"https://b.example/", 1, "places.sqlite"}}));
}

}  // namespace
}  // namespace corvelle
