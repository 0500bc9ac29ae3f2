#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "flash/ScriptReader.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

// A word that may or may not make a script worth reading for movies.
struct WordCase {
    const char* name;
    std::string_view word;
    bool mayName;
};

class ScriptWords : public ::testing::TestWithParam<WordCase> {};

// The word is put at every place of a script of some length, between blanks, so that it stands at the start,
// at the end and across every boundary of the blocks the search reads at once: among bytes that almost form
// one of the words sought, and among bytes that hold none of their letters, where the word's bytes alone
// make a block worth a closer look.
TEST_P(ScriptWords, AreFoundWhereverTheyStand) {
    const WordCase& c = GetParam();
    for (const std::string filler :
         {"var w = k_ + _wa; kf(sw, wF);\nfunction show(_w) { return swap(ac_f); }\n",
          "var a = b + c; d(e, f);\nfunction g(h) { return i.j(k, l, m, n, o, p, q, r, t, u, v); }\n"}) {
        ASSERT_FALSE(mayNameMovies(filler));
        for (size_t at = 0; at <= filler.size(); ++at) {
            const std::string script =
                filler.substr(0, at) + " " + std::string(c.word) + " " + filler.substr(at);
            EXPECT_EQ(mayNameMovies(script), c.mayName) << "at " << at << " in " << filler;
        }
    }
    EXPECT_EQ(mayNameMovies(c.word), c.mayName);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScriptWords,
    ::testing::Values(WordCase{"swf", "swf", true}, WordCase{"swf_capitals", "SWF", true},
                      WordCase{"embed_swf", ".embedSWF(", true},
                      WordCase{"swf_object", "new SWFObject", true}, WordCase{"shockwave", "shockwave", true},
                      WordCase{"shockwave_capitals", "ShockWave", true},
                      WordCase{"ac_fl", "AC_FL_RunContent", true}, WordCase{"ac_fl_small", "ac_fl", true},
                      WordCase{"swf_apart", "sw f", false}, WordCase{"wf_alone", "wf", false},
                      WordCase{"shockwav_cut", "shockwav", false},
                      WordCase{"hockwave_cut", "hockwave", false}, WordCase{"c_fl_cut", "c_fl", false},
                      WordCase{"ac_f_cut", "ac_f", false}, WordCase{"swf_mixed", "sWf", true},
                      WordCase{"ac_fl_mixed", "Ac_Fl", true}, WordCase{"shockwave_mixed", "sHocKWave", true},
                      WordCase{"delete_for_w",
                               "s\x7F"
                               "f",
                               false},
                      WordCase{"delete_for_underscore",
                               "ac\x7F"
                               "fl",
                               false},
                      WordCase{"underscore_for_w", "s_f", false}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace corvelle
