/*
 * Checks expandEnvironmentStrings, which replaces %NAME% by the variable's value and gives no
 * result when the expanded text is too long for a buffer of the given size. One test covers which
 * references are replaced, the other the size limit.
 */
#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/Text.h"
#include "tests/support/ScopedEnvironment.h"

namespace corvelle {
namespace {

TEST(ExpandEnvironmentStrings, ReplacesKnownNamesAndKeepsEverythingElse) {
    test::ScopedEnvironment environment;
    environment.set("CORVELLE_ROOT", "/home/ann");
    environment.set("CORVELLE_EMPTY", "");
    environment.set("CORVELLE_CAFE", "caf\xc3\xa9");
    environment.set("CORVELLE_LATIN", "caf\xe9");  // not UTF-8: read as Windows-1252
    environment.unset("CORVELLE_UNSET");

    struct Case {
        std::u16string text;
        std::u16string expanded;
    };
    // A name runs from one percent sign to the next. When it is empty or not set, it is copied
    // with both its signs, and the second sign does not open another reference: in
    // "%CORVELLE_UNSET%CORVELLE_ROOT%" only one sign is left for CORVELLE_ROOT, so that stays too.
    // A variable that is set but empty is replaced by nothing.
    const Case cases[] = {
        {u"", u""},
        {u"/plain/path", u"/plain/path"},
        {u"%CORVELLE_ROOT%/.cache", u"/home/ann/.cache"},
        {u"%CORVELLE_ROOT%%CORVELLE_ROOT%", u"/home/ann/home/ann"},
        {u"a%CORVELLE_EMPTY%b", u"ab"},
        {u"%CORVELLE_UNSET%/x", u"%CORVELLE_UNSET%/x"},
        {u"%corvelle_root%", u"%corvelle_root%"},  // names match exactly, as the environment's do
        {u"%CORVELLE_UNSET%CORVELLE_ROOT%", u"%CORVELLE_UNSET%CORVELLE_ROOT%"},
        {u"100%%", u"100%%"},
        {u"%%CORVELLE_ROOT%", u"%%CORVELLE_ROOT%"},
        {u"50% off", u"50% off"},
        {u"%CORVELLE_ROOT", u"%CORVELLE_ROOT"},
        {u"%A=B%", u"%A=B%"},
        {u"%CORVELLE_CAFE%", u"caf\u00e9"},
        {u"%CORVELLE_LATIN%", u"caf\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.text));
        // 260 units are ample for these rows, so a mismatch comes from the replacement and not
        // from the limit.
        EXPECT_EQ(expandEnvironmentStrings(c.text, 260), c.expanded);
    }
}

TEST(ExpandEnvironmentStrings, FailsWhenTheResultAndItsTerminatorExceedTheBuffer) {
    test::ScopedEnvironment environment;
    environment.set("CORVELLE_TEN", "0123456789");
    struct Case {
        std::u16string text;
        size_t bufferUnits;
        bool fits;
    };
    // The limit applies to the result, in UTF-16 units with one more for the terminator. The 14
    // units of "%CORVELLE_TEN%" fit a buffer of 11 because the value has 10. Even empty text needs
    // one unit, so a buffer of 0 fails.
    const Case cases[] = {
        {u"%CORVELLE_TEN%", 11, true},  // ten units and the terminator
        {u"%CORVELLE_TEN%", 10, false},
        {u"%CORVELLE_TEN%x", 11, false},  // the reference is short, its value is not
        {std::u16string(259, u'a'), 260, true},
        {std::u16string(260, u'a'), 260, false},
        {u"", 1, true},
        {u"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.text) + " in " + std::to_string(c.bufferUnits));
        EXPECT_EQ(expandEnvironmentStrings(c.text, c.bufferUnits).has_value(), c.fits);
    }
}

}  // namespace
}  // namespace corvelle
