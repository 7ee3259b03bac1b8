#include "vm/core/xml/XMLName.h"

#include <gtest/gtest.h>

#include <string>

namespace qorex {
namespace {

struct Case {
    std::u16string_view name;
    bool isName;
};

TEST(XMLName, FollowsTheNCNameRule)
{
    const Case cases[] = {
        { u"a-b", true },
        { u"-ab", false },
        { u"a:b", false },
        { u"", false },
        { u"_", true },
        { u"_a.b_c-9", true },
        { u"9a", false },          // a digit cannot start a name
        { u".a", false },
        { u"a b", false },
        { u"\u00E9t\u00E9", true },            // BaseChar
        { u"\u4E00\u3007", true },             // Ideographic
        { u"a\u0300", true },                  // CombiningChar after the first unit
        { u"\u0300a", false },                 // ... but not as the first
        { u"a\u00B7", true },                  // Extender
        { u"\u00B7a", false },
        { u"a\u0660", true },                  // Arabic-Indic digit
        { u"\u00D7", false },                  // multiplication sign: no letter
        { u"a\U0001D400", false },             // surrogate pair: no class holds surrogates
    };
    for (const Case& c : cases)
        EXPECT_EQ(isXMLName(c.name), c.isName) << std::string(c.name.begin(), c.name.end());
}

TEST(XMLName, EmbeddedZeroUnitIsRefused)
{
    const char16_t units[] = { u'a', 0, u'b' };
    EXPECT_FALSE(isXMLName(std::u16string_view(units, 3)));
}

} // namespace
} // namespace qorex
