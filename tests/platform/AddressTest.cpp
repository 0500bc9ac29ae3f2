#include <string>

#include <gtest/gtest.h>

#include "platform/Address.h"

namespace corvelle {
namespace {

TEST(NormalizeAddress, PrefixesWhatDoesNotBeginWithHttp) {
    const struct {
        std::u16string typed;
        std::u16string fetched;
    } cases[] = {
        {u"example.com/games/index.html", u"http://example.com/games/index.html"},
        {u"http://example.com/", u"http://example.com/"},
        {u"https://example.com/", u"https://example.com/"},
        {u"HTTP://example.com/", u"http://HTTP://example.com/"},
        {u"Http://example.com/", u"http://Http://example.com/"},
        {u"", u"http://"},
        {u"  example.com", u"http://  example.com"},
        {u"  http://example.com", u"http://  http://example.com"},
        {u"htt", u"http://htt"},
        {u"http", u"http"},
        {u"httpexample.com", u"httpexample.com"},
        {u"ftp://example.com/", u"http://ftp://example.com/"},
        {u"example.com/ \u00e9t\u00e9 ", u"http://example.com/ \u00e9t\u00e9 "},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(NormalizeAddress(row.typed), row.fetched)
            << std::string(row.typed.begin(), row.typed.end());
    }
}

}  // namespace
}  // namespace corvelle
