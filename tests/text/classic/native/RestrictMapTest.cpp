// The restrict patterns of the platform text input: which units a pattern
// lets through, one row per pattern.

#include "text/classic/native/RestrictMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace textinput {
namespace {

struct Row {
    std::optional<std::u16string> pattern;   // nullopt: no restriction (disabled)
    std::u16string allowed;
    std::u16string refused;
};

TEST(RestrictMap, PatternsAllowAndRefuseAsWritten)
{
    const Row rows[] = {
        {u"", u"", u"aA1 -\u00e9\uffff"},                       // empty: nothing
        {std::nullopt, u"aA1 -\u00e9\uffff", u""},            // null: everything
        {u"a-zA-Z", u"amzAMZ", u"1 -[`{@"},
        {u"^a", u"AbZ1 \uffff", u"a"},                          // no case folding
        {u"^0-9", u"a /:", u"0459"},
        {u"A-Z^B", u"ACZ", u"Bab1"},
        {u"\\-", u"-", u"\\a"},                                 // an escaped hyphen
        {u"\\^x", u"^x", u"y"},
        {u"\\\\", u"\\", u"a"},
        {u"a-c-e", u"abc\u0001de", u"fz"},                      // the second range starts at 0
        {u"-x", std::u16string(1, u'\0') + u"\u0001 0Ax", u"yz{"},                   // a leading hyphen: 0-x
        {u"ab-", u"ab", u"c-"},                                 // a trailing hyphen: nothing
        {u"z-a", u"z", u"am"},                                  // a backwards range adds nothing
        {u"\u0100-\uffff", u"\u0100\u8000\ufffe\uffff", u"\u00ff a"},
    };
    for (const Row& r : rows) {
        const std::u16string pattern = r.pattern.value_or(u"");
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        const RestrictMap map(pattern, r.pattern.has_value());
        for (char16_t c : r.allowed)
            EXPECT_TRUE(map.isCharAvailable(c, false)) << "unit " << int(c);
        for (char16_t c : r.refused)
            EXPECT_FALSE(map.isCharAvailable(c, false)) << "unit " << int(c);
        if (!r.allowed.empty()) {
            EXPECT_TRUE(map.allows(r.allowed));
        }
        if (!r.refused.empty()) {
            EXPECT_FALSE(map.allows(r.allowed + r.refused.substr(0, 1)));
        }
    }
}

TEST(RestrictMap, IgnoringCaseTriesTheOtherCaseOfAsciiLettersOnly)
{
    const RestrictMap map(u"a-c\u00e9", true);
    EXPECT_FALSE(map.isCharAvailable(u'B', false));
    EXPECT_TRUE(map.isCharAvailable(u'B', true));
    EXPECT_FALSE(map.isCharAvailable(u'D', true));
    EXPECT_FALSE(map.isCharAvailable(u'\u00c9', true)) << "not an ASCII letter";
    EXPECT_FALSE(map.isCharAvailable(u'@', true)) << "@ is A with bit 5 clear, not a letter";
}

} // namespace
} // namespace textinput
