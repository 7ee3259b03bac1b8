// Matching: exec and lastIndex, search, global match, the captures of
// small and large patterns, named groups, indexes of non-ASCII subjects,
// and patterns that backtrack without end.

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

#include "vm/core/coreservices/CoreStrings.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace qorex::test {
namespace {

using RegExpExec = RegExpTest;

// Each exec of a global pattern finds the next match: its index, and the
// lastIndex after it.
void expectMatchesAt(RegExpPattern* p, RegExpSubject& subject, std::initializer_list<std::pair<int32_t, int32_t>> at)
{
    RegExpMatch match;
    for (auto [index, lastIndex] : at) {
        // ASSERT leaves only this helper, not the test that called it, which is why callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(p->exec(subject, match)) << index;
        EXPECT_EQ(match.index(), index);
        EXPECT_EQ(p->lastIndex(), lastIndex);
    }
}

TEST_P(RegExpExec, GlobalExecWalksTheSubjectAndEndsAtZero)
{
    RegExpPattern* p = regexp("X", "g");
    RegExpSubject subject(core(), text("aXbXc"));
    ASSERT_NO_FATAL_FAILURE(expectMatchesAt(p, subject, {{1, 2}, {3, 4}}));
    RegExpMatch match;
    // This exec starts at 4, finds only "c", and its failure puts lastIndex back to 0.
    EXPECT_FALSE(p->exec(subject, match));
    EXPECT_EQ(p->lastIndex(), 0);

    // The subject is 5 units long. A start below 0 or past the end fails, although "X" occurs in
    // the text, and resets lastIndex.
    for (int32_t start : { -5, 6, 1000 }) {
        p->setLastIndex(start);
        EXPECT_FALSE(p->exec(subject, match)) << start;
        EXPECT_EQ(p->lastIndex(), 0);
    }
}

TEST_P(RegExpExec, NonGlobalExecStartsAtZeroAndKeepsLastIndex)
{
    RegExpPattern* p = regexp("b+");
    // Starting from 3 would find the "bb" at 4. The expected index 1 shows that lastIndex is
    // neither read nor written without "g".
    p->setLastIndex(3);
    RegExpSubject subject(core(), text("abbcbb"));
    RegExpMatch match;
    ASSERT_TRUE(p->exec(subject, match));
    EXPECT_EQ(match.index(), 1);
    EXPECT_EQ(groups(match), Texts { "bb" });
    EXPECT_EQ(p->lastIndex(), 3);
}

TEST_P(RegExpExec, NullSubjectReadsNull)
{
    RegExpPattern* p = regexp("ul");
    // A null string is matched as the text "null", in which "ul" begins at 1.
    RegExpSubject subject(core(), nullptr);
    EXPECT_EQ(p->search(subject), 1);
}

TEST_P(RegExpExec, EmptyRegExpMatchesEmptyAtZero)
{
    RegExpPattern* p = RegExpPattern::create(core(), core()->strings().emptyString(), nullptr);
    RegExpSubject subject(core(), text("abc"));
    RegExpMatch match;
    ASSERT_TRUE(p->exec(subject, match));
    EXPECT_EQ(match.index(), 0);
    EXPECT_TRUE(match.isEmpty());
}

TEST_P(RegExpExec, SearchIgnoresLastIndexAndGlobal)
{
    RegExpPattern* p = regexp("c", "g");
    // From 4 the next "c" would be at 5; search returns the first one, at 2, and leaves the 4 in
    // place.
    p->setLastIndex(4);
    RegExpSubject subject(core(), text("abcabc"));
    EXPECT_EQ(p->search(subject), 2);
    EXPECT_EQ(p->lastIndex(), 4);
    RegExpSubject none(core(), text("xyz"));
    EXPECT_EQ(p->search(none), -1);
}

TEST_P(RegExpExec, GlobalMatchCollectsTextsAndStopsAtAnEmptyMatch)
{
    RegExpPattern* p = regexp("a+", "g");
    EXPECT_EQ(matchAll(p, "baaca"), (Texts { "aa", "a" }));
    EXPECT_EQ(p->lastIndex(), 1);   // walked to the end (0), which equals the old value

    // "x*" matches empty at 0, so the walk stops before it collects a text. lastIndex is then 0,
    // as it was before the call, and ends up at 1.
    RegExpPattern* empty = regexp("x*", "g");
    EXPECT_EQ(matchAll(empty, "abc"), Texts {});
    EXPECT_EQ(empty->lastIndex(), 1);

    // Here the old value 5 differs from the 0 at the end of the walk, so 0 stays. One is added
    // only where the two are equal, as in the cases above.
    RegExpPattern* kept = regexp("b", "g");
    kept->setLastIndex(5);
    EXPECT_EQ(matchAll(kept, "abcb"), (Texts { "b", "b" }));
    EXPECT_EQ(kept->lastIndex(), 0);
}

TEST_P(RegExpExec, UnsetGroupsAreUndefinedUpToThePatternsGroupCount)
{
    RegExpPattern* p = regexp("(a)|(b)(c)?");
    RegExpSubject subject(core(), text("xa"));
    RegExpMatch match;
    ASSERT_TRUE(p->exec(subject, match));
    // PCRE reports groups only up to the highest one that took part, here 1. Groups 2 and 3 must
    // still appear, as undefined, so that the list has one entry per group plus the whole match.
    EXPECT_EQ(groups(match), (Texts { "a", "a", kUndefinedText, kUndefinedText }));
    EXPECT_EQ(match.groupAtom(2), kUndefinedAtom);
}

TEST_P(RegExpExec, ManyGroupsKeepTheirCaptures)
{
    for (int count : { 32, 33, 40, 120 }) {
        std::string source, subjectText;
        Texts expected { "" };
        for (int i = 0; i < count; ++i) {
            // Letters repeat after 26 groups, so group 27 captures "a" again.
            char c = char('a' + i % 26);
            source += std::string("(") + c + ")";
            subjectText += c;
            expected.push_back(std::string(1, c));
        }
        // The whole match is known only after the loop, so its slot starts out empty.
        expected[0] = subjectText;
        RegExpPattern* p = regexp(source);
        ASSERT_EQ(p->groupCount(), count);
        RegExpSubject subject(core(), text("-" + subjectText));
        RegExpMatch match;
        ASSERT_TRUE(p->exec(subject, match)) << count;
        EXPECT_EQ(groups(match), expected) << count;
        // Group 40 comes from i = 39, and 39 % 26 = 13 is "n"; with group 1 that makes "na".
        // Smaller patterns have no group 40, so they are checked with "$1" alone.
        EXPECT_EQ(replace(p, subjectText, count >= 40 ? "$40$1" : "$1"), count >= 40 ? "na" : "a");
    }
}

TEST_P(RegExpExec, NamedGroupsAtAnyNumber)
{
    RegExpPattern* p = regexp("(?P<first>a)|(?P<second>b)");
    RegExpSubject subject(core(), text("b"));
    RegExpMatch match;
    ASSERT_TRUE(p->exec(subject, match));
    ASSERT_EQ(match.namedGroupCount(), 2);
    // The order in which the names are listed is not assumed: each is checked against its own
    // number.
    for (int32_t k = 0; k < 2; ++k) {
        std::string name = match.namedGroupName(k);
        int32_t number = match.namedGroupNumber(k);
        EXPECT_EQ(number, name == "first" ? 1 : 2);
        EXPECT_EQ(utf8Of(match.groupTextOrEmpty(number)), name == "first" ? "" : "b");
    }
    // groupTextOrEmpty() gives "" for an unset group as well as for an empty capture; isSet()
    // tells them apart.
    EXPECT_FALSE(match.isSet(1));

    // A named group numbered above 48.
    std::string source;
    // Fifty optional groups come first, and none of them captures on "zy", so the named group is
    // number 51.
    for (int i = 0; i < 50; ++i)
        source += "(x)?";
    source += "(?P<late>y)";
    RegExpPattern* late = regexp(source);
    RegExpSubject lateSubject(core(), text("zy"));
    ASSERT_TRUE(late->exec(lateSubject, match));
    ASSERT_EQ(match.namedGroupCount(), 1);
    EXPECT_EQ(match.namedGroupNumber(0), 51);
    EXPECT_EQ(utf8Of(match.groupText(51)), "y");
}

TEST_P(RegExpExec, NonAsciiIndexesAreUtf16)
{
    // "é" is one unit and two bytes, "€" one unit and three bytes.
    RegExpPattern* p = regexp("b", "g");
    // In bytes the two "b" lie at 2 and 6; in UTF-16 units they lie at 1 and 3.
    RegExpSubject subject(core(), text("\xC3\xA9" "b\xE2\x82\xAC" "b"));
    ASSERT_NO_FATAL_FAILURE(expectMatchesAt(p, subject, {{1, 2}, {3, 4}}));
    RegExpMatch match;
    RegExpPattern* any = regexp("(.)(b)");
    ASSERT_TRUE(any->exec(subject, match));
    // The dot takes both bytes of the first character, not just the one before "b".
    EXPECT_EQ(groups(match), (Texts { "\xC3\xA9" "b", "\xC3\xA9", "b" }));
}

TEST_P(RegExpExec, RunawayBacktrackingGivesNoMatch)
{
    // Exponential backtracking ends at the call limit, deep recursion at the
    // stack budget; both are no match.
    RegExpPattern* nested = regexp("(a+)+$");
    // The final "b" keeps "$" from matching, and a run of 40 letters can be divided among the
    // repeats in 2^39 ways.
    RegExpSubject subject(core(), text(std::string(40, 'a') + "b"));
    RegExpMatch match;
    EXPECT_FALSE(nested->exec(subject, match));

    RegExpPattern* deep = regexp("(?:a|b)*c");
    // The text does contain a match, so the false below comes from the limit and not from the
    // subject.
    RegExpSubject longSubject(core(), text(std::string(1 << 20, 'a') + "c"));
    EXPECT_FALSE(deep->exec(longSubject, match));
    // The same pattern and kind of text, only shorter, matches within the budget.
    RegExpSubject shortSubject(core(), text(std::string(1000, 'a') + "c"));
    EXPECT_TRUE(deep->exec(shortSubject, match));
}

QX_CORE_TEST_MODES(RegExpExec);

} // namespace
} // namespace qorex::test
