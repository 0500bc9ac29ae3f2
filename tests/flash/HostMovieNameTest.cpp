#include <gtest/gtest.h>

#include "flash/HostMovieName.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct NamelessCase {
    const char* label;
    std::u16string name;
    bool nameless;
};

class NamelessMovie : public ::testing::TestWithParam<NamelessCase> {};

TEST_P(NamelessMovie, IsANameThatMakesNoFileOfItsOwn) {
    const NamelessCase& c = GetParam();
    EXPECT_EQ(isNamelessMovie(c.name), c.nameless);
    std::string narrow;
    for (const char16_t unit : c.name) {
        narrow += static_cast<char>(unit);
    }
    EXPECT_EQ(isNamelessMovie(narrow), c.nameless);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamelessMovie,
    ::testing::Values(NamelessCase{"empty", u"", true}, NamelessCase{"dot", u".", true},
                      NamelessCase{"dot_dot", u"..", true}, NamelessCase{"suffix_alone", u".swf", true},
                      NamelessCase{"suffix_alone_upper_case", u".SWF", true},
                      NamelessCase{"suffix_alone_mixed_case", u".sWf", true},
                      NamelessCase{"a_name", u"a.swf", false}, NamelessCase{"two_dots", u"..swf", false},
                      NamelessCase{"suffix_twice", u".swf.swf", false},
                      NamelessCase{"hidden_other", u".swx", false}, NamelessCase{"no_dot", u"swf", false}),
    test::LabelName());

struct HostCase {
    const char* label;
    const char* url;
    const char* name;
};

class HostMovieName : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostMovieName, IsTheHostAndSwf) {
    EXPECT_EQ(hostMovieName(GetParam().url), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostMovieName,
    ::testing::Values(HostCase{"plain", "http://example.com/games/.swf", "example.com.swf"},
                      HostCase{"port_and_user", "http://user:secret@example.com:8080/.swf",
                               "example.com.swf"},
                      HostCase{"query_and_fragment", "http://example.com?x=/y#z", "example.com.swf"},
                      HostCase{"loopback", "http://127.0.0.1:8731/.swf", "127.0.0.1.swf"},
                      HostCase{"ipv6", "http://[::1]:8080/.swf", "[::1].swf"},
                      HostCase{"no_host", "http:///.swf", "movie.swf"},
                      HostCase{"dot_host", "http://./.swf", "movie.swf"}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
