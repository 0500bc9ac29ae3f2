/*
 * Pins how a reference found in a page becomes a full address, first end to end and then one
 * helper at a time. CombineWithPage joins page and reference, and ResolveFlashUrl also works out
 * the dot steps in the joined text. SiteRoot and PageDirectory yield the two kinds of prefix that
 * root-relative and plain relative references end up behind. NormalizeDots, HasLoneDotSlash and
 * ClimbDirectories are tested on their own because their intermediate results, such as a ".."
 * still left in place, do not show in the final address.
 */
#include <string>

#include <gtest/gtest.h>

#include "flash/UrlResolution.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// Appends the part the given number of times; zero or fewer times gives an empty text.
std::u16string repeated(std::u16string_view part, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// One page and reference with both stages of the result: the text as joined, dot steps still in
// it, and the address after they are worked out. The two differ only in the cases that contain a
// real "./" or "../" step.
struct ResolveCase {
    const char* name;
    std::u16string page;
    std::u16string reference;
    std::u16string combined;
    std::u16string url;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, CombinesThenNormalizes) {
    const ResolveCase& c = GetParam();
    // The joined text is checked by itself, so a failure tells whether the joining or the later
    // work on the dots went wrong.
    EXPECT_EQ(CombineWithPage(c.page, c.reference), c.combined);
    // This starts again from page and reference, not from the joined text above, so it covers the
    // whole path even if the first check failed.
    EXPECT_EQ(ResolveFlashUrl(c.page, c.reference), c.url);
}

constexpr auto GAMES = u"http://example.com/games/index.html";

// The start of the reference decides how it is joined: a scheme keeps it as it is, "//" takes only
// the page's scheme, "/" goes behind the site root, and anything else behind the page's directory.
// In dot_then_parent two steps follow each other: games/./../x.swf loses its "./" and becomes
// games/../x.swf, then ".." takes games away and x.swf stands at the root. With a page that has no
// scheme, "//cdn/a.swf" has none to take and is put behind the site root like any path, giving
// example.com//cdn/a.swf.
INSTANTIATE_TEST_SUITE_P(
    References, Resolve,
    ::testing::Values(
        ResolveCase{"relative", GAMES, u"intro.swf", u"http://example.com/games/intro.swf",
                    u"http://example.com/games/intro.swf"},
        ResolveCase{"root_relative", GAMES, u"/flash/menu.swf", u"http://example.com/flash/menu.swf",
                    u"http://example.com/flash/menu.swf"},
        ResolveCase{"absolute", GAMES, u"http://cdn.example.net/a.swf", u"http://cdn.example.net/a.swf",
                    u"http://cdn.example.net/a.swf"},
        ResolveCase{"parent_step", GAMES, u"../media/clip.swf", u"http://example.com/games/../media/clip.swf",
                    u"http://example.com/media/clip.swf"},
        ResolveCase{"dot_step", GAMES, u"./loop.swf", u"http://example.com/games/./loop.swf",
                    u"http://example.com/games/loop.swf"},
        ResolveCase{"dot_then_parent", GAMES, u"./../x.swf", u"http://example.com/games/./../x.swf",
                    u"http://example.com/x.swf"},
        ResolveCase{"two_parent_steps", u"http://example.com/a/b/page.html", u"../../x.swf",
                    u"http://example.com/a/b/../../x.swf", u"http://example.com/x.swf"},
        ResolveCase{"address_without_path", u"http://example.com", u"a.swf", u"http://example.com/a.swf",
                    u"http://example.com/a.swf"},
        ResolveCase{"https_address_without_path", u"https://example.com", u"a.swf",
                    u"https://example.com/a.swf", u"https://example.com/a.swf"},
        ResolveCase{"address_of_root", u"http://example.com/", u"a.swf", u"http://example.com/a.swf",
                    u"http://example.com/a.swf"},
        ResolveCase{"slash_in_query", u"http://example.com/show.php?dir=/films", u"a.swf",
                    u"http://example.com/show.php?dir=/a.swf", u"http://example.com/show.php?dir=/a.swf"},
        ResolveCase{"root_relative_from_deep_page", GAMES, u"/a.swf", u"http://example.com/a.swf",
                    u"http://example.com/a.swf"},
        // Only a reference that begins with a scheme is absolute; a colon further on is part of a path.
        ResolveCase{"colon_in_query", GAMES, u"m.swf?t=10:30", u"http://example.com/games/m.swf?t=10:30",
                    u"http://example.com/games/m.swf?t=10:30"},
        ResolveCase{"javascript_kept", GAMES, u"javascript:load('x.swf')", u"javascript:load('x.swf')",
                    u"javascript:load('x.swf')"},
        ResolveCase{"scheme_with_digits_and_signs", GAMES, u"a1+b-c.d:x.swf", u"a1+b-c.d:x.swf",
                    u"a1+b-c.d:x.swf"},
        ResolveCase{"archived_address", u"http://web.archive.org/web/2009/http://example.com/",
                    u"/web/2009/http://example.com/a.swf",
                    u"http://web.archive.org/web/2009/http://example.com/a.swf",
                    u"http://web.archive.org/web/2009/http://example.com/a.swf"},
        ResolveCase{"address_in_query", GAMES, u"player.swf?file=http://example.net/v.swf",
                    u"http://example.com/games/player.swf?file=http://example.net/v.swf",
                    u"http://example.com/games/player.swf?file=http://example.net/v.swf"},
        ResolveCase{"digit_first_is_no_scheme", GAMES, u"1a:x.swf", u"http://example.com/games/1a:x.swf",
                    u"http://example.com/games/1a:x.swf"},
        // A reference that begins with "//" names its own host and takes the page's scheme.
        ResolveCase{"protocol_relative", GAMES, u"//cdn.example.net/a.swf", u"http://cdn.example.net/a.swf",
                    u"http://cdn.example.net/a.swf"},
        ResolveCase{"protocol_relative_https", u"https://example.com/a/b.html", u"//cdn.example.net/a.swf",
                    u"https://cdn.example.net/a.swf", u"https://cdn.example.net/a.swf"},
        ResolveCase{"protocol_relative_with_port", GAMES, u"//cdn.example.net:8080/a.swf",
                    u"http://cdn.example.net:8080/a.swf", u"http://cdn.example.net:8080/a.swf"},
        ResolveCase{"protocol_relative_parent_step", GAMES, u"//cdn.example.net/a/../b.swf",
                    u"http://cdn.example.net/a/../b.swf", u"http://cdn.example.net/b.swf"},
        ResolveCase{"protocol_relative_page_without_scheme", u"example.com/a/b.html", u"//cdn/a.swf",
                    u"example.com//cdn/a.swf", u"example.com//cdn/a.swf"},
        // Two dots inside a name are no parent step.
        ResolveCase{"dots_inside_a_name", GAMES, u"release..final.swf",
                    u"http://example.com/games/release..final.swf",
                    u"http://example.com/games/release..final.swf"},
        ResolveCase{"dots_starting_a_name", GAMES, u"..swf", u"http://example.com/games/..swf",
                    u"http://example.com/games/..swf"},
        ResolveCase{"dots_ending_a_folder", GAMES, u"v2../x.swf", u"http://example.com/games/v2../x.swf",
                    u"http://example.com/games/v2../x.swf"},
        ResolveCase{"name_with_dots_then_parent", GAMES, u"a..b/../x.swf",
                    u"http://example.com/games/a..b/../x.swf", u"http://example.com/games/x.swf"},
        ResolveCase{"parent_then_name_with_dots", GAMES, u"../..x/y.swf",
                    u"http://example.com/games/../..x/y.swf", u"http://example.com/..x/y.swf"},
        // Climbing stops at the site root instead of eating into the host or the scheme.
        ResolveCase{"parent_step_at_root", u"http://example.com/index.html", u"../x.swf",
                    u"http://example.com/../x.swf", u"http://example.com/x.swf"},
        ResolveCase{"more_steps_than_directories", GAMES, u"../../../../x.swf",
                    u"http://example.com/games/../../../../x.swf", u"http://example.com/x.swf"}),
    [](const auto& testCase) { return testCase.param.name; });

// An input and the exact text expected for it, shared by the site root, page directory and
// normalizing tables below.
struct TextCase {
    const char* name;
    std::u16string in;
    std::u16string out;
};

// The site root ends before the first slash that has no other slash beside it, which is how the
// pair after the scheme is passed over. The slash itself is left out, so a reference that begins
// with "/" can be appended directly.
class SiteRoots : public ::testing::TestWithParam<TextCase> {};
TEST_P(SiteRoots, StopAtTheFirstSingleSlash) {
    EXPECT_EQ(SiteRoot(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(
    Addresses, SiteRoots,
    ::testing::Values(TextCase{"path", GAMES, u"http://example.com"},
                      TextCase{"no_path", u"http://example.com", u"http://example.com"},
                      TextCase{"doubled_slashes_skipped", u"http://a.com//b/c", u"http://a.com//b"},
                      TextCase{"trailing_pair", u"http://a.com//", u"http://a.com//"},
                      TextCase{"no_scheme", u"example.com/a/b", u"example.com"}, TextCase{"empty", u"", u""}),
    [](const auto& testCase) { return testCase.param.name; });

// Unlike the site root, the page directory keeps its closing slash, so a relative reference can be
// appended directly.
class PageDirectories : public ::testing::TestWithParam<TextCase> {};
TEST_P(PageDirectories, EndAtTheLastSlash) {
    EXPECT_EQ(PageDirectory(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(
    Addresses, PageDirectories,
    ::testing::Values(TextCase{"path", GAMES, u"http://example.com/games/"},
                      TextCase{"no_path", u"http://example.com", u"http://example.com/"},
                      // Another scheme without a path keeps its host too.
                      TextCase{"https_no_path", u"https://example.com", u"https://example.com/"},
                      TextCase{"https_path", u"https://example.com/a/b.html", u"https://example.com/a/"},
                      TextCase{"seven_without_scheme", u"abcdef/x.html", u"abcdef/x.html/"},
                      TextCase{"no_slash", u"example", u""},
                      TextCase{"query_slash", u"http://example.com/show.php?dir=/films",
                               u"http://example.com/show.php?dir=/"}),
    [](const auto& testCase) { return testCase.param.name; });

struct LoneDotCase {
    const char* name;
    std::u16string url;
    bool lone;
};

// A "./" is lone when some character other than a dot stands before it. That keeps the end of
// "../" from being taken for a dot step, and a "./" at the very start, with nothing before it,
// does not count either.
class LoneDotSlash : public ::testing::TestWithParam<LoneDotCase> {};
TEST_P(LoneDotSlash, IgnoresParentStepsAndTheStart) {
    EXPECT_EQ(HasLoneDotSlash(GetParam().url), GetParam().lone);
}
// The character before the dot need not be a slash, so "a./" counts as well. The search must go on
// past a "../", as parent_then_dot shows, and a dot at the end without its slash is no match.
INSTANTIATE_TEST_SUITE_P(Urls, LoneDotSlash,
                         ::testing::Values(LoneDotCase{"dot_step", u"http://e.com/a/./b.swf", true},
                                           LoneDotCase{"parent_step", u"http://e.com/a/../b.swf", false},
                                           LoneDotCase{"at_start", u"./b.swf", false},
                                           LoneDotCase{"after_a_letter", u"http://e.com/a./b.swf", true},
                                           LoneDotCase{"parent_then_dot", u"http://e.com/../a/./b.swf", true},
                                           LoneDotCase{"dot_at_end", u"http://e.com/a/.", false}),
                         [](const auto& testCase) { return testCase.param.name; });

// One call makes one kind of change: with a lone "./" present a single "./" is removed and any
// ".." stays. That is why the address in dot_step_before_parent still holds "b/../" here, although
// ResolveFlashUrl gets rid of both steps in dot_then_parent.
class Normalize : public ::testing::TestWithParam<TextCase> {};
TEST_P(Normalize, AppliesOneRuleOnce) {
    EXPECT_EQ(NormalizeDots(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(
    Urls, Normalize,
    ::testing::Values(TextCase{"nothing_to_do", u"http://e.com/a/b.swf", u"http://e.com/a/b.swf"},
                      // The dot step wins, and the ".." it leaves behind is not looked at again.
                      TextCase{"dot_step_before_parent", u"http://e.com/a/./b/../c.swf",
                               u"http://e.com/a/b/../c.swf"},
                      // The first "./" is the end of the earlier "../", which is what gets removed.
                      TextCase{"removes_end_of_parent_step", u"http://e.com/a/b/../c/./d.swf",
                               u"http://e.com/a/b/.c/./d.swf"},
                      TextCase{"only_first_dot_step", u"http://e.com/./a/./b.swf", u"http://e.com/a/./b.swf"},
                      // Two dots inside a name are no parent step.
                      TextCase{"dots_in_a_name", u"http://e.com/a/x..swf", u"http://e.com/a/x..swf"},
                      TextCase{"dot_step_then_dots_in_a_name", u"http://e.com/a/./b..c/x.swf",
                               u"http://e.com/a/b..c/x.swf"}),
    [](const auto& testCase) { return testCase.param.name; });

// The prefix is the part to take directories from, and the remainder begins with the steps to
// take. The result is what is left of both, joined.
struct ClimbCase {
    const char* name;
    std::u16string prefix;
    std::u16string remainder;
    std::u16string result;
};

// Each leading step of the remainder is dropped and takes one directory off the end of the prefix.
// Steps further inside the remainder are left alone.
class Climb : public ::testing::TestWithParam<ClimbCase> {};
TEST_P(Climb, RemovesStepsAndDirectories) {
    EXPECT_EQ(ClimbDirectories(GetParam().prefix, GetParam().remainder), GetParam().result);
}

// Twenty directories, more than the steps that are counted, so that the limit on steps is reached
// well before the root and can be told apart from it.
const std::u16string DEEP = u"http://e.com/" + repeated(u"d/", 20);

INSTANTIATE_TEST_SUITE_P(
    Steps, Climb,
    ::testing::Values(
        ClimbCase{"one_step", u"http://example.com/a/b/", u"../x.swf", u"http://example.com/a/x.swf"},
        ClimbCase{"to_the_root", u"http://example.com/a/b/", u"../../x.swf", u"http://example.com/x.swf"},
        ClimbCase{"fourteen_steps_counted", DEEP, repeated(u"../", 16) + u"x.swf",
                  u"http://e.com/" + repeated(u"d/", 6) + u"../../x.swf"},
        ClimbCase{"thirteen_steps", DEEP, repeated(u"../", 13) + u"x.swf",
                  u"http://e.com/" + repeated(u"d/", 7) + u"x.swf"},
        // A step is ".." followed by "/" or the end; two dots before anything else end the steps.
        ClimbCase{"dots_before_a_name_are_no_step", u"http://e.com/a/b/c/", u"..x..y/z.swf",
                  u"http://e.com/a/b/c/..x..y/z.swf"},
        ClimbCase{"steps_end_at_dots_before_a_name", u"http://e.com/a/b/c/", u"../..x/z.swf",
                  u"http://e.com/a/b/..x/z.swf"},
        ClimbCase{"remainder_only_steps", u"http://e.com/a/", u"..", u"http://e.com/"},
        // No leading step: nothing is climbed and nothing removed.
        ClimbCase{"no_step", u"http://e.com/a/", u"b/../c.swf", u"http://e.com/a/b/../c.swf"},
        // More steps than directories: up to the root, and every counted step is gone.
        ClimbCase{"above_the_root", u"http://e.com/a/", u"../../../x.swf", u"http://e.com/x.swf"},
        ClimbCase{"from_the_root", u"http://e.com/", u"../x.swf", u"http://e.com/x.swf"},
        // The "//" after the scheme is no directory, even when enough slashes stand before the steps.
        ClimbCase{"scheme_slashes_not_climbed", u"http://e.com/", u"../../x.swf", u"http://e.com/x.swf"},
        ClimbCase{"host_without_path", u"http://e.com", u"..//x.swf", u"http://e.com/x.swf"},
        ClimbCase{"doubled_slash_in_path", u"http://e.com//a/", u"../../x.swf", u"http://e.com/x.swf"},
        // Without a host every "/" is a directory; when they run out the climb stops after the leftmost.
        ClimbCase{"no_host", u"javascript:f('a/b/", u"../../../x.swf", u"javascript:f('a/x.swf"},
        ClimbCase{"empty_prefix", u"", u"../x.swf", u"x.swf"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(ResolveDotDot, SplitsAtTheFirstParentStep) {
    EXPECT_EQ(ResolveDotDot(u"http://e.com/a/b/../x.swf"), u"http://e.com/a/x.swf");
    // Without a step to work on, both functions must hand the address back unchanged.
    EXPECT_EQ(ResolveDotDot(u"http://e.com/a.swf"), u"http://e.com/a.swf");
    EXPECT_EQ(RemoveDotSlash(u"http://e.com/a.swf"), u"http://e.com/a.swf");
}

}  // namespace
}  // namespace corvelle
