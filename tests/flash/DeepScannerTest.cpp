/*
 * Checks which Flash movies findMoviesDeep reads out of a page's markup and scripts, in what
 * order, and how it describes them. Each row of the tables gives a page and the exact list of
 * addresses expected, and the single Idioms test runs them all. The separate tests after the
 * tables cover repeated movies, a zero byte and addresses that do not parse. Two of them also fill
 * a FlashUrlSet with ScanPage and hand its snapshot to findExtraMovies, which must give just the
 * movies that ScanPage did not list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/DeepScanner.h"
#include "flash/HtmlScanner.h"
#include "platform/Text.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

using Urls = std::vector<std::u16string>;

constexpr std::u16string_view PAGE = u"http://example.com/games/index.html";

// Keeps the order and any repeats, so comparing the result with a list checks the order and that
// no movie is given twice.
Urls urlsOf(const std::vector<DeepFind>& finds) {
    Urls urls;
    for (const DeepFind& find : finds) {
        urls.push_back(find.url);
    }
    return urls;
}

// One way pages of the Flash years name their movies: the page (or the part of it that matters), the
// movies it must give in the order it names them, and how the first one is described.
struct IdiomCase {
    const char* name;
    std::string page;
    // The complete list: a find too many fails the row as much as one missing, and an empty list
    // says that the page must give nothing.
    Urls urls;
    // Empty means that the description is not checked, so a row without it says nothing about the
    // wording.
    std::u16string firstWhere = {};
};

// The tables below share this fixture under the prefixes Scripts, Markup and NoMovie, so the name
// of a failing test tells which table holds its row.
class Idioms : public ::testing::TestWithParam<IdiomCase> {};

TEST_P(Idioms, GiveTheirMovies) {
    const IdiomCase& c = GetParam();
    const std::vector<DeepFind> finds = findMoviesDeep(PAGE, c.page);
    // EXPECT and not ASSERT: the test goes on after a mismatch, so the description is compared as
    // well and both failures show in one run.
    EXPECT_EQ(urlsOf(finds), c.urls);
    // The list can be empty here even when the row expects a movie, because the check above does
    // not stop the test; finds[0] would then read past the end.
    if (!c.firstWhere.empty() && !finds.empty()) {
        EXPECT_EQ(finds[0].where, c.firstWhere);
    }
}

// Script rows turn on what is known when a string is joined. "media/" + "x.swf" gives media/x.swf,
// and a variable counts as last assigned, so "old/" and then "new/" gives new/a.swf. Text after an
// unknown part is dropped, since its folder is unknown, unless it starts with "//": after
// location.protocol that is a whole address. Names given to AC_FL_RunContent lose their query and
// get the extension, media/intro becoming media/intro.swf. embedSWF, createSWF and new SWFObject
// take their movie argument even with no .swf in it.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Idioms,
    ::testing::Values(
        IdiomCase{"embed_swf",
                  R"(<script>swfobject.embedSWF("intro.swf", "box", "400", "300", "9.0.0",
                  "expressInstall.swf", {file: "clips/one.swf"});</script>)",
                  {u"http://example.com/games/intro.swf", u"http://example.com/games/expressInstall.swf",
                   u"http://example.com/games/clips/one.swf"},
                  u"swfobject.embedSWF call"},
        IdiomCase{
            "embed_swf_names_a_movie_without_extension",
            R"(<script>swfobject.embedSWF("http://www.youtube.com/v/Xy1?fs=1", "box", 425, 344, "8");</script>)",
            {u"http://www.youtube.com/v/Xy1?fs=1"}},
        IdiomCase{"new_swfobject",
                  R"(<script>var so = new SWFObject("flash/menu.swf", "m", "760", "90", "7");
                  so.addVariable("file", "clips/two.swf"); so.write("menu");</script>)",
                  {u"http://example.com/games/flash/menu.swf", u"http://example.com/games/clips/two.swf"},
                  u"new SWFObject call"},
        IdiomCase{"new_swfobject_script_served",
                  R"(<script>new SWFObject("/movie.php?id=3", "m", 1, 1, 8).write("x");</script>)",
                  {u"http://example.com/movie.php?id=3"}},
        IdiomCase{"add_variable",
                  R"(<script>so.addVariable("skin", "skins/dark.swf");</script>)",
                  {u"http://example.com/games/skins/dark.swf"},
                  u"flashvars \"skin\""},
        IdiomCase{"ac_fl_run_content_without_extension",
                  R"(<script>AC_FL_RunContent('codebase',
                  'http://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=7,0,19,0',
                  'width','550','src','media/intro','quality','high','movie','media/intro');</script>)",
                  {u"http://example.com/games/media/intro.swf"},
                  u"AC_FL_RunContent \"src\""},
        IdiomCase{"ac_fl_run_content_query",
                  R"(<script>AC_FL_RunContent("movie", "nameclip?name=Tour%20Dates",
                  "name", "nameclip");</script>)",
                  {u"http://example.com/games/nameclip.swf"}},
        IdiomCase{"ac_fl_run_content_definition_is_no_call",
                  R"(<script>function AC_FL_RunContent(){ var r = AC_GetArgs(arguments, ".swf", "movie",
                  "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000", "application/x-shockwave-flash"); }</script>)",
                  {}},
        IdiomCase{"player_setup",
                  R"(<script>jwplayer("p").setup({flashplayer: "/jw/player.swf",
                  file: "video.mp4"});</script>)",
                  {u"http://example.com/jw/player.swf"},
                  u"script setting \"flashplayer\""},
        IdiomCase{"json_src_with_escaped_slashes",
                  R"(<script type="application/json">{"src": "\/media\/game.swf", "w": 640}</script>)",
                  {u"http://example.com/media/game.swf"},
                  u"script setting \"src\""},
        IdiomCase{"json_in_an_attribute",
                  R"(<div data-config='{"movie":"movies\/intro.swf","loop":true}'></div>)",
                  {u"http://example.com/games/movies/intro.swf"}},
        IdiomCase{"unicode_and_hex_escapes",
                  R"(<script>var m = "\u002Fflash\x2Fintro.swf";</script>)",
                  {u"http://example.com/flash/intro.swf"}},
        IdiomCase{"document_write_with_a_known_variable",
                  R"(<script>var path = "media/";
                  document.write('<embed src="' + path + 'x.swf" width="1">');</script>)",
                  {u"http://example.com/games/media/x.swf"},
                  u"embed src written by script"},
        IdiomCase{"document_write_typed_embed",
                  R"(<script>var movie = "/get/7";
                  document.write('<embed type="application/x-shockwave-flash" src="' + movie + '">');</script>)",
                  {u"http://example.com/get/7"}},
        IdiomCase{"variable_taken_as_last_assigned",
                  R"(<script>var d = "old/"; d = "new/";
                  new SWFObject(d + "a.swf", "x", 1, 1, 8);</script>)",
                  {u"http://example.com/games/new/a.swf"}},
        IdiomCase{"variable_across_scripts",
                  R"(<script>var root = "./flash/";</script><p>text</p>
                  <script>var so = new SWFObject(root + "header.swf", "h", 1, 1, 6);</script>)",
                  {u"http://example.com/games/flash/header.swf"}},
        IdiomCase{"variables_read_later_keep_page_order",
                  R"(<script>var d = "old/";</script><script>d = "new/"; var a = unknown + "x.swf";
                  new SWFObject(d + "b.swf", "b", 1, 1, 8);</script>)",
                  {u"http://example.com/games/new/b.swf"}},
        IdiomCase{"protocol_relative_after_unknown_part",
                  R"(<script>var u = location.protocol + "//cdn.example.net/a.swf";</script>)",
                  {u"http://cdn.example.net/a.swf"}},
        IdiomCase{"string_settings_object",
                  R"(<script>var settings = { flash_url : "../swfupload/swfupload.swf",
                  upload_url: "upload.php" };</script>)",
                  {u"http://example.com/swfupload/swfupload.swf"},
                  u"script setting \"flash_url\""},
        IdiomCase{"plain_variable",
                  R"(<script>WEB_SOCKET_SWF_LOCATION = "WebSocketMain.swf";</script>)",
                  {u"http://example.com/games/WebSocketMain.swf"},
                  u"script variable \"WEB_SOCKET_SWF_LOCATION\""},
        IdiomCase{"flashvars_object",
                  R"(<script>var flashvars = { config: "cfg.xml", skin: "s/bekle.swf" };
                  swfobject.embedSWF("player.swf", "p", 400, 300, "9", false, flashvars);</script>)",
                  {u"http://example.com/games/s/bekle.swf", u"http://example.com/games/player.swf"},
                  u"flashvars \"skin\""},
        IdiomCase{"create_swf_data",
                  R"(<script>swfobject.createSWF({data: "engine/cube", width: "100%"},
                  {menu: true}, "box");</script>)",
                  {u"http://example.com/games/engine/cube"}},
        IdiomCase{"template_literal",
                  "<script>var m = `${dir}/a.swf`; var n = `films/b.swf`;</script>",
                  {u"http://example.com/games/films/b.swf"}},
        // A variable given a template holds no string the page gives: its expressions are not run.
        IdiomCase{"template_literal_variable",
                  "<script>var dir = `${root}/swf`; var m = dir + '/a.swf';</script>",
                  {}},
        IdiomCase{"escape_call_arguments",
                  R"(<script>var p = { urls: escape('//cdn.example.net/1.swf') + "|" +
                  escape('//cdn.example.net/2.swf') };</script>)",
                  {u"http://cdn.example.net/1.swf", u"http://cdn.example.net/2.swf"}},
        IdiomCase{"event_handler",
                  R"(<a href="#" onclick="play('games/a.swf'); return false;">Play</a>)",
                  {u"http://example.com/games/games/a.swf"},
                  u"play call"},
        IdiomCase{"javascript_address",
                  R"x(<a href="javascript:openMovie(&quot;b.swf&quot;)">Play</a>)x",
                  {u"http://example.com/games/b.swf"}},
        IdiomCase{"hidden_script",
                  "<script><!--\nvar m = 'hidden.swf';\n//--></script>",
                  {u"http://example.com/games/hidden.swf"}},
        IdiomCase{"regular_expression_with_quotes",
                  "<script>var e = s.replace(/\"/g, '&quot;'); var m = \"after.swf\";</script>",
                  {u"http://example.com/games/after.swf"}},
        IdiomCase{"division_is_no_regular_expression",
                  "<script>var w = a / 2, m = 'x.swf' / 1;</script>",
                  {u"http://example.com/games/x.swf"}}),
    [](const auto& testCase) { return testCase.param.name; });

// What a relative address starts from depends on where it stands. A parameter of a viewer page
// starts from that page: view.html?swf=films/race.swf in /viewer/ gives /viewer/films/race.swf. A
// movie's own query holds Flash variables, which start from the page:
// /players/p.swf?file=clips/a.swf gives /games/clips/a.swf. The first base href moves the start
// for the whole page, even for an embed above it. Extra ".." steps stop at the root, so
// ../../../up.swf gives /up.swf. Without .swf in the name, an embed or object needs the Flash type
// to count, while a param named movie does not.
INSTANTIATE_TEST_SUITE_P(
    Markup, Idioms,
    ::testing::Values(
        IdiomCase{"swf_in_capitals",
                  R"(<EMBED SRC="MEDIA/INTRO.SWF" WIDTH=1><object data="b.SwF"></object>)",
                  {u"http://example.com/games/MEDIA/INTRO.SWF", u"http://example.com/games/b.SwF"},
                  u"embed src"},
        IdiomCase{"param_movie_without_extension",
                  R"(<object><param name="Movie" value="/v/Ab9&hl=en"></object>)",
                  {u"http://example.com/v/Ab9&hl=en"},
                  u"param \"movie\""},
        IdiomCase{"param_value_before_name",
                  R"(<param value="x.swf" name="movie">)",
                  {u"http://example.com/games/x.swf"}},
        IdiomCase{"typed_object_and_embed",
                  R"(<object type="application/x-shockwave-flash" data="/play?id=4">
                  </object><embed src="stream/9" TYPE="Application/X-Shockwave-Flash">)",
                  {u"http://example.com/play?id=4", u"http://example.com/games/stream/9"}},
        IdiomCase{
            "untyped_embed_needs_extension", R"(<embed src="stream/9"><object data="doc.pdf"></object>)", {}},
        IdiomCase{
            "flashvars_name_other_movies",
            R"(<embed src="player.swf" flashvars="file=intro.swf&amp;skin=http%3A//cdn.example.net/s.swf">)",
            {u"http://example.com/games/player.swf", u"http://example.com/games/intro.swf",
             u"http://cdn.example.net/s.swf"}},
        IdiomCase{"flashvars_param",
                  R"(<param name="FlashVars" value="clip=movies%2Fa.swf&amp;auto=1">)",
                  {u"http://example.com/games/movies/a.swf"},
                  u"flashvars \"clip\""},
        IdiomCase{"movie_query_is_flash_variables",
                  R"(<embed src="/players/p.swf?file=clips/a.swf&amp;autostart=1#top">)",
                  {u"http://example.com/players/p.swf", u"http://example.com/games/clips/a.swf"}},
        IdiomCase{"viewer_page_parameter",
                  R"(<iframe src="../viewer/view.html?swf=../films/race.swf"></iframe>)",
                  {u"http://example.com/films/race.swf"},
                  u"iframe src parameter \"swf\""},
        IdiomCase{"viewer_page_elsewhere_resolves_its_plain_parameter",
                  R"(<a href="http://other.example/viewer/view.html?swf=films/race.swf">x</a>)",
                  {u"http://other.example/viewer/films/race.swf"},
                  u"a href parameter \"swf\""},
        IdiomCase{"base_href",
                  R"(<head><base href="http://cdn.example.net/flash/"></head>
                  <embed src="intro.swf"><embed src="/top.swf">)",
                  {u"http://cdn.example.net/flash/intro.swf", u"http://cdn.example.net/top.swf"}},
        IdiomCase{"base_href_relative_and_only_the_first",
                  R"(<embed src="early.swf"><base href="/assets/"><base href="http://other.example/">)",
                  {u"http://example.com/assets/early.swf"}},
        IdiomCase{"protocol_relative",
                  R"(<embed src=//mat1.example.net/a.swf width=1>)",
                  {u"http://mat1.example.net/a.swf"}},
        IdiomCase{"dot_segments",
                  R"(<embed src="./a/../b/./c.swf"><a href="../../../up.swf">)",
                  {u"http://example.com/games/b/c.swf", u"http://example.com/up.swf"}},
        IdiomCase{"fragment_and_query_dropped",
                  R"(<embed src="a.swf?x=1#f"><embed src="a.swf#g">)",
                  {u"http://example.com/games/a.swf"}},
        IdiomCase{"link_custom_attribute_and_newline",
                  "<div _movie=\"spot/\nlight.swf\"></div>",
                  {u"http://example.com/games/spot/light.swf"},
                  u"div _movie"},
        IdiomCase{"gt_inside_quotes",
                  R"(<param name="movie" value="a>b.swf"><embed src="c.swf">)",
                  {u"http://example.com/games/c.swf"}},
        IdiomCase{"conditional_comment_is_read",
                  R"(<!--[if IE]><param name="movie" value="ie.swf"><![endif]-->)",
                  {u"http://example.com/games/ie.swf"}},
        IdiomCase{"noscript_is_read",
                  R"(<noscript><embed src="plain.swf"></noscript>)",
                  {u"http://example.com/games/plain.swf"}},
        IdiomCase{"other_schemes_are_kept",
                  R"(<embed src="file:///C:/games/a.swf"><embed type="application/x-shockwave-flash"
                  src="data:application/x-shockwave-flash;base64,RldTCg==">)",
                  {u"file:///C:/games/a.swf", u"data:application/x-shockwave-flash;base64,RldTCg=="}},
        IdiomCase{"root_relative_path_with_a_colon",
                  R"(<embed src="/web/2009oe_/http://www.example.org/F.swf">)",
                  {u"http://example.com/web/2009oe_/http://www.example.org/F.swf"}},
        IdiomCase{
            "words_attribute",
            R"(<div data-intro="flash/intro.swf, flash/outro.swf"></div>)",
            {u"http://example.com/games/flash/intro.swf", u"http://example.com/games/flash/outro.swf"}}),
    [](const auto& testCase) { return testCase.param.name; });

// Texts that mention ".swf" and name no movie, or none the page plays.
INSTANTIATE_TEST_SUITE_P(
    NoMovie, Idioms,
    ::testing::Values(
        IdiomCase{"swf_in_a_query_but_no_parameter_value", R"(<a href="view.html?movie.swf">x</a>)", {}},
        IdiomCase{"swf_in_a_fragment", R"(<a href="page.html#intro.swf">x</a>)", {}},
        IdiomCase{"swf_inside_a_file_name",
                  R"(<script src="swfobject.js"></script>
                  <script src="js/swfupload.swfobject.js"></script><a href="a.swf.bak">x</a>)",
                  {}},
        IdiomCase{"file_pattern_and_bare_extension",
                  R"(<script>var t = {file_types: "*.swf"};
                  if (s.indexOf('.swf') > 0 || s.indexOf("dir/.swf")) {}</script>)",
                  {}},
        IdiomCase{"text_outside_tags", "<p>Download intro.swf now</p><title>menu.swf</title>", {}},
        IdiomCase{"html_comment",
                  "<!-- <embed src=\"old.swf\"> --><!--><embed src=\"live.swf\">",
                  {u"http://example.com/games/live.swf"}},
        IdiomCase{"script_comments",
                  "<script>// new SWFObject(\"old.swf\")\n/* \"older.swf\" */ var x = 1;</script>",
                  {}},
        IdiomCase{"regular_expression", R"(<script>if (/\.swf$/.test(u)) {}</script>)", {}},
        IdiomCase{"unknown_variable_before_the_path",
                  R"(<script>function f(path) { document.write('<embed src="' + path + 'x.swf">');
                  new SWFObject(dir + "/y.swf", "y", 1, 1, 8); }</script>)",
                  {}},
        IdiomCase{
            "unknown_variable_in_a_typed_embed",
            R"(<script>var s = '<embed src="' + pic + '" type="application/x-shockwave-flash">';</script>)",
            {}},
        IdiomCase{"server_template_before_the_path",
                  R"(<PARAM value="<%=ePath %>resource/js/player.swf" name="movie" />)",
                  {}},
        IdiomCase{"textarea", "<textarea><embed src=\"code.swf\"></textarea>", {}},
        IdiomCase{"codebase_cab", R"(<object codebase="http://x.example/swflash.cab#version=9,0,0,0">)", {}}),
    [](const auto& testCase) { return testCase.param.name; });

// The first mention of a movie fixes both its place in the list and its description; later
// mentions add nothing, even when they spell the address in another way.
TEST(DeepScanner, EachMovieOnceInTheOrderThePageNamesIt) {
    // b.swf stands in the first embed, in variable a and in an absolute link; a.swf stands as
    // "./a.swf" in variable c and plainly in the last embed. The repeats show only once each
    // address is made absolute and its dot segments are gone.
    const std::string page = R"(<embed src="b.swf"><script>var a = "b.swf"; var c = "./a.swf";</script>
        <a href="http://example.com/games/b.swf">again</a><embed src="a.swf">)";
    const std::vector<DeepFind> finds = findMoviesDeep(PAGE, page);
    EXPECT_EQ(urlsOf(finds), (Urls{u"http://example.com/games/b.swf", u"http://example.com/games/a.swf"}));
    ASSERT_EQ(finds.size(), 2u);
    // Of the three mentions of b.swf the embed comes first, so its description is the one kept.
    EXPECT_EQ(finds[0].where, u"embed src");
    // Variable c names a.swf before the last embed does. Variable a is not described, because its
    // movie was already in the list.
    EXPECT_EQ(finds[1].where, u"script variable \"c\"");
}

// The two readings split the four movies: the scanner lists the two embeds and not the script
// calls, so the extras are just the script's two.
TEST(DeepScanner, ExtraFindsLeaveOutTheScannersListAndKeepTheirOrder) {
    // z.swf stands before y.swf, and x.swf before w.swf, so page order and sorted order differ in
    // both halves. The set's snapshot below comes out sorted, with the cdn host first, while the
    // extras keep the page's order.
    const std::string page = R"(<script>swfobject.embedSWF("z.swf", "a", 1, 1, "9");
        var so = new SWFObject("y.swf", "b", 1, 1, 8);</script>
        <embed src="x.swf" width="1"><embed src="//cdn.example.net/w.swf" width="1">)";
    FlashUrlSet specified;
    ScanPage(PAGE, page, specified);
    // The scanner gives the protocol-relative address the page's scheme, as the deep reading does: it is
    // no extra find.
    EXPECT_EQ(specified.snapshot(),
              (Urls{u"http://cdn.example.net/w.swf", u"http://example.com/games/x.swf"}));
    EXPECT_EQ(urlsOf(findExtraMovies(PAGE, page, specified.snapshot())),
              (Urls{u"http://example.com/games/z.swf", u"http://example.com/games/y.swf"}));
}

// The scanner and the deep reading widen the page's bytes alike and write the result alike, so a movie
// with letters beyond ASCII, or with a space, is not found twice.
TEST(DeepScanner, NamesBeyondAsciiAreSpelledAsTheScannerSpellsThem) {
    // 0xE6 0xB8 0xB8 is valid UTF-8 and becomes the one letter U+6E38. 0xD3 0xCE is not, as 0xCE
    // cannot continue a sequence, so each byte becomes the code point of the same value, U+00D3
    // and U+00CE. Both stand in one page, so the choice is not made once for all of it. The space
    // stays a space and %20 stays %20.
    const std::string page =
        "<embed src=\"\xE6\xB8\xB8.swf\" width=\"1\"><embed src=\"\xD3\xCE x.swf\" width=\"1\">"
        "<embed src=\"my movie.swf\" width=\"1\"><embed src=\"a%20b.swf\" width=\"1\">";
    FlashUrlSet specified;
    ScanPage(PAGE, page, specified);
    const Urls deep = urlsOf(findMoviesDeep(PAGE, page));
    // Checks the spelling in full before the two readers are compared: two readers that were wrong
    // in the same way would still agree with each other.
    EXPECT_EQ(deep,
              (Urls{u"http://example.com/games/\u6E38.swf", u"http://example.com/games/\u00D3\u00CE x.swf",
                    u"http://example.com/games/my movie.swf", u"http://example.com/games/a%20b.swf"}));
    EXPECT_TRUE(findExtraMovies(PAGE, page, specified.snapshot()).empty());
}

TEST(DeepScanner, OnlyTheTextBeforeAZeroByteIsRead) {
    // The length is given because a string built from the literal alone would end at the zero
    // byte, and the test would then pass without the second embed ever being there. It counts 23
    // characters for the first embed, 1 for the zero byte and 22 for the second, so it must change
    // with the text.
    const std::string page = std::string("<embed src=\"early.swf\">\0<embed src=\"late.swf\">", 46);
    EXPECT_EQ(urlsOf(findMoviesDeep(PAGE, page)), (Urls{u"http://example.com/games/early.swf"}));
}

// A relative name has nothing to start from when the page's own address does not parse, so it is
// dropped; an absolute one needs no base and stays.
TEST(DeepScanner, AnAddressThatIsNoUrlKeepsOnlyAbsoluteFinds) {
    const std::string page = R"(<embed src="rel.swf"><embed src="http://cdn.example.net/abs.swf">)";
    // Three ways to have no usable base: no text at all, a scheme with no host, and text with no
    // scheme.
    for (const std::u16string_view address : {u"", u"http://", u"not an address"}) {
        // EXPECT lets the loop try the remaining addresses after a failure, and the address in the
        // message tells which one failed. It is turned into UTF-8 because the message stream takes
        // narrow text.
        EXPECT_EQ(urlsOf(findMoviesDeep(address, page)), (Urls{u"http://cdn.example.net/abs.swf"}))
            << wideToUtf8(address);
    }
}

// A base that fails counts as absent, and relative names go back to the page's address. In the
// test above it is the page's address itself that fails, so nothing is left to start from.
TEST(DeepScanner, ABaseThatGivesNoUrlIsPassedOver) {
    // The "[" opens an IPv6 host that no "]" closes, so the address cannot be parsed although its
    // scheme looks right.
    const std::string page = R"(<base href="http://[broken/"><embed src="a.swf">)";
    EXPECT_EQ(urlsOf(findMoviesDeep(PAGE, page)), (Urls{u"http://example.com/games/a.swf"}));
}

}  // namespace
}  // namespace corvelle
