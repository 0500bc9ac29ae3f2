// Pages are outside input. Each of these would take minutes with work that grows faster than the page
// (CTest's time-out ends the test then); read in one pass they take a moment. Each still finds the movie
// its end names, so the reading went on to the end.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/DeepScanner.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

constexpr std::u16string_view PAGE = u"http://example.com/games/index.html";
constexpr size_t BIG = 4 * 1024 * 1024;

// Appends whole pieces until the text holds at least size bytes, so it can run over by less than
// one piece: "<!-" up to BIG takes 1,398,102 copies and gives 4,194,306 bytes. An empty piece
// would keep the loop going for ever unless size is 0.
std::string repeated(std::string_view piece, size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) {
        out += piece;
    }
    return out;
}

// Looks for the one address and ignores the other finds, because many of these pages name further
// movies whose number is not what the cases check.
bool findsTheLastMovie(const std::string& page) {
    for (const DeepFind& find : findMoviesDeep(PAGE, page)) {
        if (find.url == u"http://example.com/games/last.swf") {
            return true;
        }
    }
    return false;
}

// Built when the test runs, so that only the pages asked for are made.
struct BadPage {
    const char* name;
    std::function<std::string()> page;
};

// GoogleTest runs the parameterised cases as Pages/BadPages, so the plain BadPages tests further
// down form a suite of their own and take no parameter.
class BadPages : public ::testing::TestWithParam<BadPage> {};

TEST_P(BadPages, AreReadToTheEndInOnePass) {
    EXPECT_TRUE(findsTheLastMovie(GetParam().page()));
}

const std::string LAST = "<embed src=\"last.swf\">";
// Starts with a newline because a JavaScript string in quotes or a regular expression cannot run
// across a bare one, which gives the reader a place to recover. The movie is named once in script
// and once in markup, and either find satisfies findsTheLastMovie. Must stay below LAST, since
// globals in a file are initialised in order.
const std::string LAST_IN_SCRIPT = "\nvar last = 'last.swf';</script>" + LAST;

INSTANTIATE_TEST_SUITE_P(
    Pages, BadPages,
    ::testing::Values(
        BadPage{"script_on_one_line",
                [] { return "<script>" + repeated("a = b + c(d, e[f]) / 2; ", BIG) + LAST_IN_SCRIPT; }},
        BadPage{"script_on_one_line_that_names_movies",
                [] {
                    return "<script>" + repeated("x = d + 'a.swf' + swfobject.embedSWF(u, 'b'); ", BIG) +
                           LAST_IN_SCRIPT;
                }},
        BadPage{"string_never_closed",
                [] { return "<script>var s = '" + repeated("abc.swf ", BIG) + LAST_IN_SCRIPT; }},
        BadPage{"template_never_closed",
                [] { return "<script>var s = `" + repeated("${a} b.swf ", BIG) + "`;" + LAST_IN_SCRIPT; }},
        BadPage{"comment_never_closed",
                [] { return "<script>/*" + repeated("'a.swf' ", BIG) + "\n" + LAST_IN_SCRIPT + LAST; }},
        BadPage{"brackets_only_opened",
                [] { return "<script>" + repeated("f(g[{", BIG) + "'x.swf'" + LAST_IN_SCRIPT; }},
        BadPage{"brackets_only_closed", [] { return "<script>" + repeated(")]}", BIG) + LAST_IN_SCRIPT; }},
        BadPage{"escapes_that_never_end",
                [] {
                    // Each piece ends in a backslash that pairs with the one opening the next
                    // piece. The last has no such partner and escapes the quote after it, so the
                    // string stays open until the newline in LAST_IN_SCRIPT.
                    return "<script>var s = '" + repeated("\\u{FFFFFFFFFFFF\\x\\u12.swf\\", BIG) + "';" +
                           LAST_IN_SCRIPT;
                }},
        BadPage{"regular_expressions_never_closed",
                [] { return "<script>" + repeated("x = (/[a/ ", BIG) + LAST_IN_SCRIPT; }},
        BadPage{"a_million_candidate_strings",
                [] { return "<script>" + repeated("'a.swf','./a.swf',", BIG) + LAST_IN_SCRIPT; }},
        BadPage{"long_chain_of_variables",
                [] {
                    // v holds 1,048,576 characters and is named 262,144 times, so joining the
                    // values in full would make about 275 thousand million characters.
                    return "<script>var v = '" + std::string(BIG / 4, 'v') +
                           "'; x = " + repeated("v + ", BIG / 4) + "'q.swf';" + LAST_IN_SCRIPT;
                }},
        BadPage{"quote_never_closed_in_a_tag",
                [] { return "<a href=\"" + repeated("x.swf>", BIG) + "\">" + LAST; }},
        BadPage{"tag_never_closed",
                [] { return "<embed src=\"a.swf\" " + repeated("b=c ", BIG) + ">" + LAST; }},
        BadPage{"comment_markup_never_closed", [] { return "<p>" + repeated("<!-", BIG) + ">" + LAST; }},
        BadPage{"many_queries_in_one_value",
                [] { return "<embed src=\"" + repeated("a.swf?b=c.swf&", BIG) + "\">" + LAST; }},
        BadPage{"many_equals_in_one_value",
                [] { return "<div x=\"" + repeated("a=b/c=", BIG) + "d.swf\"></div>" + LAST; }},
        BadPage{"script_written_markup_nested",
                [] {
                    // Three layers: the script's string holds markup, the onclick in it holds
                    // script, and that script writes markup again.
                    return "<script>document.write('" +
                           repeated("<a onclick=\"document.write(\\'<embed src=x.swf>\\')\">", BIG / 8) +
                           "');" + LAST_IN_SCRIPT;
                }},
        BadPage{"invalid_utf8",
                [] {
                    // 0xFF and 0xFE occur nowhere in UTF-8; 0xC3, 0xE6 0xB8 and 0xF0 are sequences
                    // cut short; 0xC0 0xAF is an overlong slash and 0xED 0xA0 0x80 a surrogate.
                    return "<embed src=\"\xff\xfe\xc3.swf\"><script>var a = '\xe6\xb8.swf\xf0';</script>" +
                           repeated("\xc0\xaf\xed\xa0\x80.swf ", BIG / 8) + LAST;
                }},
        BadPage{"less_than_signs_in_a_script",
                [] { return "<script>" + repeated("a <<= b < c << d <", BIG) + LAST_IN_SCRIPT; }}),
    [](const auto& testCase) { return testCase.param.name; });

// The same page many times over: the finds are the page's own, once each, however often it repeats them.
TEST(BadPages, RepeatedReferencesAreResolvedOnce) {
    const std::string page =
        repeated("<embed src=\"a.swf\"><script>new SWFObject('b.swf', 'x', 1, 1, 8);</script>", BIG);
    const std::vector<DeepFind> finds = findMoviesDeep(PAGE, page);
    ASSERT_EQ(finds.size(), 2u);
    EXPECT_EQ(finds[0].url, u"http://example.com/games/a.swf");
    EXPECT_EQ(finds[1].url, u"http://example.com/games/b.swf");
}

TEST(BadPages, ManyDistinctMoviesAreAllListed) {
    std::string page;
    for (int i = 0; i < 100000; ++i) {
        // The number makes each name different, so no find may be merged with another and the
        // count must equal the loop's.
        page += "'m" + std::to_string(i) + ".swf',";
    }
    page = "<script>var list = [" + page + "];</script>";
    EXPECT_EQ(findMoviesDeep(PAGE, page).size(), 100000u);
}

}  // namespace
}  // namespace corvelle
