#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flash/MarkupWalker.h"
#include "flash/ScriptReader.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// Notes the tags a walk reports, as "name attribute=value ...".
class TagList final : public MarkupVisitor {
public:
    std::vector<std::string> tags;

    void onTag(std::string_view name, std::span<const TagAttribute> attributes) override {
        std::string tag(name);
        for (const TagAttribute& attribute : attributes) {
            tag.append(" ").append(attribute.name).append("=").append(attribute.value);
        }
        tags.push_back(tag);
    }
    void onScript(std::string_view, bool) override {}
};

// The text between tags, and the bytes of an end tag, are passed over many bytes at a time: a tag after
// text of every length, behind an end tag of every length, is found, and so is one that ends the text.
TEST(MarkupWalk, FindsTagsAfterTextOfEveryLength) {
    for (size_t before = 0; before < 100; ++before) {
        for (const size_t blanks : {size_t{0}, before % 37, before}) {
            const std::string text =
                std::string(before, 'x') + "</p" + std::string(blanks, ' ') + "><embed src=\"m.swf\">";
            TagList list;
            walkMarkup(text, list);
            EXPECT_EQ(list.tags, std::vector<std::string>{"embed src=m.swf"})
                << before << " bytes before, " << blanks << " blanks in the end tag";
            TagList alone;
            walkMarkup(text + std::string(before, 'y'), alone);
            EXPECT_EQ(alone.tags, list.tags) << before << " bytes before and after";
        }
    }
}

// Notes the scripts a walk reports, with what it says of their words.
class ScriptList final : public MarkupVisitor {
public:
    std::vector<std::pair<std::string, bool>> scripts;

    void onTag(std::string_view, std::span<const TagAttribute>) override {}
    void onScript(std::string_view script, bool mayNameMovies) override {
        scripts.emplace_back(script, mayNameMovies);
    }
};

// The walk looks for the words that may name a movie on its way to the script's end tag: it says what
// mayNameMovies says of the script, wherever the word stands, across the blocks the search reads at once,
// before a "</" that ends nothing, right before the end tag; and a word after the end tag does not count.
TEST(MarkupWalk, SaysWhetherAScriptMayNameMovies) {
    const std::string filler = "var w = k_ + _wa; kf(sw, wF); document.write('</div>');\nshow(_w);\n";
    for (const std::string_view word : {"swf", "SWF", "ac_fl", "ShockWave", "sw f", "hockwave", "c_fl"}) {
        for (size_t at = 0; at <= filler.size(); ++at) {
            for (size_t blanks = 0; blanks < 32; ++blanks) {  // the end tag at every place of a block
                const std::string script =
                    filler.substr(0, at) + std::string(word) + filler.substr(at) + std::string(blanks, ' ');
                for (const std::string_view after : {"</script>", "</SCRIPT >swf", "</script"}) {
                    ScriptList list;
                    walkMarkup("<p>swf<script type=\"text/javascript\">" + script + std::string(after), list);
                    const std::vector<std::pair<std::string, bool>> want = {{script, mayNameMovies(script)}};
                    EXPECT_EQ(list.scripts, want) << word << " at " << at << " before " << after;
                }
            }
        }
    }
}

// A tag whose end or whose ".swf" lies in a quoted value, or in its bare bytes.
struct TagEndCase {
    const char* name;
    std::string tag;           // the tag with a "@" where values of every length are put
    std::string reportedFill;  // what the walk reports for it with the value "@" stands for; empty: none
    bool reported;             // the tag is reported (a movie in it, or a tag always read)
};

class TagEnds : public ::testing::TestWithParam<TagEndCase> {};

// The tag stands after text of every length and holds values of every length, so its bytes fall at every
// place of the steps the walk takes over them; the tag after it shows where the walk found its end.
TEST_P(TagEnds, AreFoundWhereverTheirBytesFall) {
    const TagEndCase& c = GetParam();
    for (size_t before = 0; before < 6; ++before) {
        for (size_t length = 0; length < 40; ++length) {
            const std::string value(length, 'v');
            std::string tag = c.tag;
            std::string expected = c.reportedFill;
            tag.replace(tag.find('@'), 1, value);
            if (!expected.empty()) {
                expected.replace(expected.find('@'), 1, value);
            }
            TagList list;
            walkMarkup(std::string(before, ' ') + tag + "<embed src=\"next.swf\">", list);
            std::vector<std::string> want;
            if (c.reported) {
                want.push_back(expected);
            }
            want.push_back("embed src=next.swf");
            EXPECT_EQ(list.tags, want) << "after " << before << " bytes, value of " << length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TagEnds,
    ::testing::Values(
        TagEndCase{"end_in_double_quotes", "<a title=\"@>@\" href=\"m.swf\">", "a title=@>@ href=m.swf",
                   true},
        TagEndCase{"end_in_single_quotes", "<a title='@>' href='@.SWF'>", "a title=@> href=@.SWF", true},
        TagEndCase{"blanks_before_the_quote", "<a title = \"@>\" href=m.swf>", "a title=@> href=m.swf", true},
        TagEndCase{"swf_in_a_bare_value", "<a href=@.swf title=\"x\">", "a href=@.swf title=x", true},
        TagEndCase{"swf_in_an_attribute_name", "<a @.swf>", "a @.swf=", true},
        TagEndCase{"no_swf", "<a href=\"@.sw\" title=\"f\">", "", false},
        TagEndCase{"swf_cut_by_the_quote", "<a href=\"@.sw\"f>", "", false},
        TagEndCase{"quote_not_after_equals", "<a title@\"x>\" href=\"m.swf\">", "", false},
        TagEndCase{"always_read_without_swf", "<param name=\"@\" value=\">\">", "param name=@ value=>",
                   true}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace corvelle
