#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "flash/MovieUrl.h"
#include "platform/Curl.h"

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

// What libcurl makes of a reference against a base: the address as it writes it, or nothing.
class Libcurl {
public:
    explicit Libcurl(const std::string& base) : m_base(libcurl().url()) {
        libcurl().urlSet(m_base, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
    }
    ~Libcurl() { libcurl().urlCleanup(m_base); }
    Libcurl(const Libcurl&) = delete;
    Libcurl& operator=(const Libcurl&) = delete;

    std::optional<std::string> written(CURLU* url) const {
        char* text = nullptr;
        if (libcurl().urlGet(url, CURLUPART_URL, &text, 0) != CURLUE_OK) {
            return std::nullopt;
        }
        std::string written(text);
        libcurl().free(text);
        return written;
    }
    std::optional<std::string> base() const { return written(m_base); }
    std::optional<std::string> resolve(const std::string& reference) const {
        CURLU* url = libcurl().urlDup(m_base);
        std::optional<std::string> resolved;
        if (libcurl().urlSet(url, CURLUPART_URL, reference.c_str(),
                             CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) == CURLUE_OK) {
            resolved = written(url);
        }
        libcurl().urlCleanup(url);
        return resolved;
    }

private:
    CURLU* m_base;
};

// The plain references resolve by string work alone, as libcurl resolves them: every reference of up to
// three segments (dot segments, empty ones, the characters a plain path may hold) from the base's folder,
// the root, "./" and "../", against bases with and without a query, a port, user information or a folder;
// and the same written into UTF-16.
TEST(BaseAddress, ResolvesPlainReferencesAsLibcurlDoes) {
    const char* const bases[] = {"http://example.com/games/index.html",
                                 "http://example.com/",
                                 "https://a.example.org:8080/x/y/z/page.php?id=3&b=/c",
                                 "http://example.com/a/b/",
                                 "http://user:pw@example.com/dir/file",
                                 "http://example.com/index.html?q=a/b",
                                 "http://example.com/a/./b/../c/d.html"};
    const std::vector<std::string> segments = {"a",    "b.swf", ".",   "..",    "",        "x~y",
                                               "c(1)", "d@e",   "f:g", "h;i=j", "k+l",     "m's",
                                               "...",  ".x",    "..y", "z.",    "n!$&*,-_"};
    std::vector<std::string> paths = {""};
    for (int depth = 0; depth < 3; ++depth) {
        const size_t shorter = paths.size();
        for (size_t index = 0; index < shorter; ++index) {
            for (const std::string& segment : segments) {
                paths.push_back(paths[index].empty() ? segment : paths[index] + "/" + segment);
            }
        }
    }
    int plain = 0;
    for (const char* baseText : bases) {
        const Libcurl libcurl(baseText);
        const std::optional<BaseAddress> base = BaseAddress::of(*libcurl.base());
        ASSERT_TRUE(base.has_value()) << baseText;
        for (const std::string& path : paths) {
            for (const char* prefix : {"", "/", "./", "../", "../../"}) {
                const std::string reference = prefix + path;
                const std::optional<std::string> resolved = base->resolve(reference);
                if (resolved) {
                    ++plain;
                    ASSERT_EQ(resolved, libcurl.resolve(reference)) << reference << " against " << baseText;
                }
                std::u16string wide = u"as it was";
                ASSERT_EQ(base->resolveWide(reference, wide), resolved.has_value())
                    << reference << " against " << baseText;
                ASSERT_EQ(wide, resolved ? std::u16string(resolved->begin(), resolved->end()) : u"as it was")
                    << reference << " against " << baseText;
            }
        }
    }
    // Only those with a colon in their first segment, and the empty one, are not plain.
    EXPECT_GT(plain, 7 * 5 * 4000);
}

// What a plain reference is not: those go to libcurl.
TEST(BaseAddress, LeavesTheRestToLibcurl) {
    const std::optional<BaseAddress> base = BaseAddress::of("http://example.com/games/index.html");
    ASSERT_TRUE(base.has_value());
    for (const char* reference : {"", "//cdn.example.com/a.swf", "http://a/b.swf", "c:d.swf", "a.swf?x=1",
                                  "a%20b.swf", "a b.swf", "a\\b.swf", "\xC3\xA9.swf", "a#b", "a\"b.swf"}) {
        EXPECT_EQ(base->resolve(reference), std::nullopt) << reference;
        std::u16string wide;
        EXPECT_FALSE(base->resolveWide(reference, wide)) << reference;
    }
    // A base with raw bytes beyond ASCII is not written straight into UTF-16.
    for (const char* raw : {"http://\xC3\xA9.example/games/", "http://example.com/\xC3\xA9/index.html"}) {
        const std::optional<BaseAddress> rawBase = BaseAddress::of(raw);
        ASSERT_TRUE(rawBase.has_value()) << raw;
        std::u16string wide;
        EXPECT_TRUE(rawBase->resolve("a.swf").has_value()) << raw;
        EXPECT_FALSE(rawBase->resolveWide("a.swf", wide)) << raw;
    }
    EXPECT_EQ(BaseAddress::of("http://example.com/a%20b/index.html"), std::nullopt);
    // libcurl drops an empty segment at the start of the path when it resolves against it.
    EXPECT_EQ(BaseAddress::of("http://example.com//index.html"), std::nullopt);
    EXPECT_EQ(BaseAddress::of("http://example.com/a//b.html"), std::nullopt);
    // ... and takes a base's fragment for part of its path.
    EXPECT_EQ(BaseAddress::of("http://example.com/a/b.html#/c"), std::nullopt);
    EXPECT_EQ(BaseAddress::of("ftp://example.com/index.html"), std::nullopt);
}

TEST(MovieUrl, ABaseHrefMovesEveryRelativeReference) {
    MovieUrlResolver resolver("http://example.com/site/page.html");
    resolver.setBase("../flash/");
    EXPECT_EQ(resolver.resolve("a.swf"), "http://example.com/flash/a.swf");
    resolver.setBase("http://[broken/");
    EXPECT_EQ(resolver.resolve("a.swf"), "http://example.com/flash/a.swf");
    EXPECT_EQ(resolver.resolveAgainst("http://other.example/view/v.html", "../m/b.swf"),
              "http://other.example/m/b.swf");
}

// What a movie's address is made of: the query goes only after a ".swf" path, the fragment always.
TEST(MovieUrl, MovieReferenceCutsAsResolveDoes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" a.swf?x=1#f \n", "a.swf"}, {"view.html?m=a.swf#t", "view.html?m=a.swf"},
        {"A.SWF?x", "A.SWF"},         {"#f", ""},
        {"dir/?a.swf", "dir/?a.swf"}, {"dir/.swf?x", "dir/.swf?x"},
        {"a.swf#b?c", "a.swf"},       {"p/a.swf", "p/a.swf"}};
    const MovieUrlResolver resolver("http://example.com/games/index.html");
    for (const auto& [reference, kept] : cases) {
        EXPECT_EQ(MovieUrlResolver::movieReference(reference), kept) << reference;
        EXPECT_EQ(resolver.resolve(reference),
                  kept.empty() ? std::nullopt : resolver.resolve(std::string(kept) + "#other"))
            << reference;
    }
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
