#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "flash/MovieUrl.h"

namespace corvelle {
namespace {

struct ResolutionCase {
    const char* base;
    const char* reference;
    std::optional<std::string> url;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) {
    *os << '"' << c.reference << "\" against " << c.base;
}

class MovieUrls : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(MovieUrls, ResolveByRfc3986) {
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(MovieUrlResolver(c.base).resolve(c.reference), c.url) << c.base << " + " << c.reference;
}

// The normal and abnormal examples of RFC 3986 section 5.4, with movies for g, and what a movie's address
// keeps and drops.
INSTANTIATE_TEST_SUITE_P(
    Examples, MovieUrls,
    ::testing::Values(ResolutionCase{"http://a/b/c/d;p?q", "g.swf", "http://a/b/c/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "./g.swf", "http://a/b/c/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "g/h.swf", "http://a/b/c/g/h.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "/g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "//g/h.swf", "http://g/h.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "g;x.swf", "http://a/b/c/g;x.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "../g.swf", "http://a/b/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "../../g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "../../../../g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "/./g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "/../g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "g/./h/../i.swf", "http://a/b/c/g/i.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "  g.swf\n", "http://a/b/c/g.swf"},
                      ResolutionCase{"http://a/b/c/d;p?q", "https://h/X.SWF?v=2#top", "https://h/X.SWF"},
                      ResolutionCase{"http://a/b/", "get.php?id=1#x", "http://a/b/get.php?id=1"},
                      ResolutionCase{"http://a", "g.swf", "http://a/g.swf"},
                      ResolutionCase{"http://a/b/", "javascript:play('x.swf')", "javascript:play('x.swf')"},
                      ResolutionCase{"http://a/b/", "c:\\games\\g.swf", "c:\\games\\g.swf"},
                      ResolutionCase{"http://a/b/", "1x:y.swf", "http://a/b/1x:y.swf"},
                      ResolutionCase{"http://a/b/", "1http://h/y.swf", "http://a/b/1http://h/y.swf"},
                      ResolutionCase{"http://a/b/", "", std::nullopt},
                      ResolutionCase{"http://a/b/", "http://[broken/g.swf", std::nullopt},
                      ResolutionCase{"no address", "g.swf", std::nullopt},
                      // Raw characters stay raw, as the page wrote them; escapes stay escapes.
                      ResolutionCase{"http://a/b/", "my g\xC3\xA9.swf", "http://a/b/my g\xC3\xA9.swf"},
                      ResolutionCase{"http://a/b/", "%E6%B8%B8.swf", "http://a/b/%E6%B8%B8.swf"},
                      ResolutionCase{"http://a/b%20c/", "d e.swf", "http://a/b%20c/d%20e.swf"}));

TEST(MovieUrl, ABaseHrefMovesEveryRelativeReference) {
    MovieUrlResolver resolver("http://example.com/site/page.html");
    resolver.setBase("../flash/");
    EXPECT_EQ(resolver.resolve("a.swf"), "http://example.com/flash/a.swf");
    resolver.setBase("http://[broken/");
    EXPECT_EQ(resolver.resolve("a.swf"), "http://example.com/flash/a.swf");
    EXPECT_EQ(resolver.resolveAgainst("http://other.example/view/v.html", "../m/b.swf"),
              "http://other.example/m/b.swf");
}

TEST(MovieUrl, SwfEndingsInAnyCase) {
    EXPECT_TRUE(endsWithSwf("a.swf"));
    EXPECT_TRUE(endsWithSwf("dir/A.SwF"));
    EXPECT_FALSE(endsWithSwf(".swf"));
    EXPECT_FALSE(endsWithSwf("dir/.swf"));
    EXPECT_FALSE(endsWithSwf("a.swf.js"));
    EXPECT_FALSE(endsWithSwf("aswf"));
}

}  // namespace
}  // namespace corvelle
