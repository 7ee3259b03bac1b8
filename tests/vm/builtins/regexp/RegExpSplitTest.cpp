// Splitting by a RegExp: pieces, captured groups, limits, empty matches.

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

namespace qorex::test {
namespace {

using RegExpSplit = RegExpTest;

TEST_P(RegExpSplit, Cases)
{
    struct Case {
        const char* source;
        const char* subject;
        uint32_t limit;
        Texts pieces;
    };
    const uint32_t all = 0xFFFFFFFF;
    const Case cases[] = {
        { ",", "a,b,", all, { "a", "b", "" } },
        { ",", "a,b,c", 2, { "a", "b" } },
        { ",", "a,b,c", 0, {} },
        { ",", "", all, { "" } },
        { ",", "abc", all, { "abc" } },
        { ",+", ",a,,b", all, { "", "a", "b" } },
        // An empty source splits into characters, whole UTF-8 sequences each.
        { "", "abc", all, { "a", "b", "c" } },
        { "", "abc", 2, { "a", "b" } },
        { "", "\xC3\xA9\xE2\x82\xAC", all, { "\xC3\xA9", "\xE2\x82\xAC" } },
        { "", "", all, {} },
        // A non-empty source matching empty ends the split there.
        { "x*", "abc", all, { "abc" } },
        { "b|x*", "bcb", all, { "", "cb" } },
        // Groups follow each piece; unset ones are undefined; the limit counts them.
        { "(-)(\\+)?", "a-b-+c", all, { "a", "-", kUndefinedText, "b", "-", "+", "c" } },
        { "(-)(\\+)?", "a-b-+c", 2, { "a", "-" } },
        { "(-)(\\+)?", "a-b-+c", 4, { "a", "-", kUndefinedText, "b" } },
        { "(-)", "a-b", 1, { "a" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " on " + c.subject);
        EXPECT_EQ(split(regexp(c.source, ""), c.subject, c.limit), c.pieces);
    }
}

TEST_P(RegExpSplit, LastIndexAndGlobalPlayNoPart)
{
    RegExpPattern* p = regexp(",", "g");
    p->setLastIndex(3);
    EXPECT_EQ(split(p, "a,b,c"), (Texts { "a", "b", "c" }));
    EXPECT_EQ(p->lastIndex(), 3);
}

QX_CORE_TEST_MODES(RegExpSplit);

} // namespace
} // namespace qorex::test
