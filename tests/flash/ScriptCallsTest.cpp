/*
 * Checks how calleeOf sorts a call in a script into the kinds that take movies or variables, from
 * its dotted name and whether "new" stands before it. Each row of the table is one call, and near
 * misses are expected to give Callee::Other.
 */
#include <gtest/gtest.h>

#include "flash/ScriptCalls.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

struct CalleeCase {
    const char* label;
    std::string_view name;
    // True when the call is written with "new", which decides the result for SWFObject and
    // FlashObject but not for addVariable.
    bool isNew;
    Callee callee;
};

class CalleeOf : public ::testing::TestWithParam<CalleeCase> {};

TEST_P(CalleeOf, TellsTheCallsThatTakeMovies) {
    const CalleeCase& c = GetParam();
    EXPECT_EQ(calleeOf(c.name, c.isNew), c.callee);
}

// For most kinds the part after the last dot must match exactly, case included: "a.b.createSWF"
// counts, while "embedSWF.call", "embedSwf" and "myembedSWF" do not. AC_FL_RunContent is matched
// as an ending instead, so "window.myAC_FL_RunContent" counts and "AC_FL_RunContent2" does not. In
// "swf.newFlashObject" the last part is "newFlashObject", so it stays Other even with isNew set.
INSTANTIATE_TEST_SUITE_P(
    Names, CalleeOf,
    ::testing::Values(CalleeCase{"embed_swf", "swfobject.embedSWF", false, Callee::EmbedSwf},
                      CalleeCase{"embed_swf_alone", "embedSWF", false, Callee::EmbedSwf},
                      CalleeCase{"embed_swf_other_case", "swfobject.embedSwf", false, Callee::Other},
                      CalleeCase{"new_swf_object", "SWFObject", true, Callee::NewSwfObject},
                      CalleeCase{"new_dotted_swf_object", "deconcept.SWFObject", true, Callee::NewSwfObject},
                      CalleeCase{"swf_object_without_new", "SWFObject", false, Callee::Other},
                      CalleeCase{"new_flash_object", "FlashObject", true, Callee::NewSwfObject},
                      CalleeCase{"flash_object_without_new", "FlashObject", false, Callee::Other},
                      CalleeCase{"run_content", "AC_FL_RunContent", false, Callee::AcFlRunContent},
                      CalleeCase{"run_content_after_more", "window.myAC_FL_RunContent", false,
                                 Callee::AcFlRunContent},
                      CalleeCase{"run_content_with_more", "AC_FL_RunContent2", false, Callee::Other},
                      CalleeCase{"add_variable", "so.addVariable", false, Callee::AddVariable},
                      CalleeCase{"new_add_variable", "addVariable", true, Callee::AddVariable},
                      CalleeCase{"create_swf", "swfobject.createSWF", false, Callee::CreateSwf},
                      CalleeCase{"longer_last_part", "so.addVariables", false, Callee::Other},
                      CalleeCase{"shorter_last_part", "so.embedSW", false, Callee::Other},
                      CalleeCase{"name_before_the_dot", "embedSWF.call", false, Callee::Other},
                      CalleeCase{"longer_word", "myembedSWF", false, Callee::Other},
                      CalleeCase{"longer_dotted_word", "swf.newFlashObject", true, Callee::Other},
                      CalleeCase{"deeper_create_swf", "a.b.createSWF", false, Callee::CreateSwf},
                      CalleeCase{"empty", "", false, Callee::Other}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
