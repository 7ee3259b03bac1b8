// The string natives' own rules, where they part from the usual script
// semantics or shape the result: code units, limits, literal replacement,
// cached strings, compatibility bits.

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/StringClassNatives.h"
#include "vm/core/natives/StringNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

#include "tests/vm/core/natives/NativesTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <cmath>
#include <vector>

namespace qorex::test {
namespace {

using StringNativesTest = CoreTest;

// Keeps the UTF-16 contents of the elements that _split hands over, so the split tests compare
// text and not String pointers. Each delivery has to carry the next index: the first is 0 and no
// number may be skipped or repeated, even for empty elements.
class CollectingSink final : public SplitSink {
public:
    void add(uint32_t index, String* element) override
    {
        EXPECT_EQ(index, elements.size());
        elements.push_back(unitsOf(element));
    }
    std::vector<std::u16string> elements;
};

TEST_P(StringNativesTest, FromCharCodeTakesLowSixteenBits)
{
    // Three ways to reach the low sixteen bits: 65 is 'A' as it stands, the double 0x10041 keeps
    // 0x0041 and is 'A' again, and -1 keeps 0xFFFF. That last unit does not fit in eight bits, so
    // the whole result has to be a 16-bit string.
    Atom args[] = { makeIntegerAtom(65), core()->doubleToAtom(0x10041), makeIntegerAtom(-1) };
    String* s = StringClassNatives::fromCharCode(core(), args, 3);
    EXPECT_EQ(unitsOf(s), u"AA\uFFFF");
    EXPECT_FALSE(s->is8Bit());

    // Arguments are converted to numbers first: 233.9 loses its fraction and gives 0xE9, and the
    // string "66" gives 'B'. Both units are below 0x100, so the result is expected in the 8-bit
    // width.
    Atom latin[] = { core()->doubleToAtom(233.9), core()->strings().newStringLatin1("66")->toAtom() };
    String* narrow = StringClassNatives::fromCharCode(core(), latin, 2);
    EXPECT_EQ(unitsOf(narrow), u"\u00E9B");
    EXPECT_TRUE(narrow->is8Bit());

    // With no arguments the shared empty string itself comes back. The comparison is by pointer,
    // so an equal but newly made empty string would fail here.
    EXPECT_EQ(StringClassNatives::fromCharCode(core(), nullptr, 0), core()->strings().emptyString());
}

TEST_P(StringNativesTest, Split)
{
    constexpr uint32_t kAll = StringClassNatives::kNoSplitLimit;
    struct Case {
        std::u16string subject, delimiter;
        uint32_t limit;
        std::vector<std::u16string> elements;
    };
    // An empty subject gives one empty element even with an empty delimiter, where ECMAScript
    // gives an empty array. A delimiter at either end, or two in a row, leaves an empty element:
    // "--a----b" matches at 0, 3 and 5 and gives four pieces. An empty delimiter cuts after each
    // unit. The limit counts delivered elements, so 0 delivers nothing and 3 drops the empty piece
    // after the last U+0416.
    const Case cases[] = {
        { u"", u",", kAll, { u"" } },
        { u"", u"", kAll, { u"" } },
        { u"a,b,", u",", kAll, { u"a", u"b", u"" } },
        { u"a,b", u",", 0, {} },
        { u"xyz", u"", 2, { u"x", u"y" } },
        { u"x\u0416z", u"", kAll, { u"x", u"\u0416", u"z" } },
        { u"abc", u"x", kAll, { u"abc" } },
        { u"--a----b", u"--", kAll, { u"", u"a", u"", u"b" } },
        { u"a\u0416\u0416b\u0416", u"\u0416", 3, { u"a", u"", u"b" } },
    };
    for (const Case& c : cases) {
        // The sink is new for each case, since its index check starts from an empty list.
        CollectingSink sink;
        StringClassNatives::_split(core(), stringOf(core(), c.subject), stringOf(core(), c.delimiter)->toAtom(), c.limit,
                                   sink);
        // The label narrows each unit to a char, so U+0416 does not print as itself; the
        // comparison uses the full units.
        EXPECT_EQ(sink.elements, c.elements) << std::string(c.subject.begin(), c.subject.end());
    }
}

TEST_P(StringNativesTest, SplitConvertsTheDelimiter)
{
    // The delimiter 2.5 becomes the text "2.5", found at index 3 of "1.52.5". That leaves "1.5"
    // before it and an empty element after it, well inside the limit of 10.
    CollectingSink sink;
    StringClassNatives::_split(core(), core()->strings().newStringLatin1("1.52.5"), core()->doubleToAtom(2.5), 10, sink);
    EXPECT_EQ(sink.elements, (std::vector<std::u16string>{ u"1.5", u"" }));
}

TEST_P(StringNativesTest, ReplaceIsLiteralAndFirstOnly)
{
    // "$&" stands at 1 and at 4. It is matched as plain text, only the occurrence at 1 is
    // replaced, and the one at 4 stays in the result.
    String* subject = core()->strings().newStringLatin1("a$&b$&");
    Atom pattern = core()->strings().newStringLatin1("$&")->toAtom();
    String* result = StringClassNatives::_replace(core(), subject, pattern, core()->strings().newStringLatin1("[$&]")->toAtom());
    EXPECT_EQ(unitsOf(result), u"a[$&]b$&");

    Atom absent = core()->strings().newStringLatin1("q")->toAtom();
    // Without a match the subject itself is returned, not a copy, and the null replacement leaves
    // no trace in the result.
    EXPECT_EQ(StringClassNatives::_replace(core(), subject, absent, kNullObjectAtom), subject);
    // Non-string operands are converted: 12 in "x12x" by true.
    EXPECT_EQ(unitsOf(StringClassNatives::_replace(core(), core()->strings().newStringLatin1("x12x"), makeIntegerAtom(12), kTrueAtom)),
              u"xtruex");
}

TEST_P(StringNativesTest, ReplaceAsksTheSourceOnceWithTheMatch)
{
    // Stands in for a replacement worked out at the time of the match. It counts its calls and
    // records its arguments, so the test can check both what was passed and how often.
    struct Source final : ReplacementSource {
        String* replacementFor(String* pattern, int32_t index, String* subject) override
        {
            ++calls;
            // Packs pattern, index and subject into one string, as in "bc@1@abcbc". The index is
            // written as a single digit, so this form serves only matches at 0 to 9.
            seen = unitsOf(pattern) + u"@" + char16_t(u'0' + index) + u"@" + unitsOf(subject);
            return text;
        }
        String* text = nullptr;
        int calls = 0;
        std::u16string seen;
    } source;
    // The replacement needs 16-bit units while the subject is Latin-1, so the result has to be
    // wide enough for both.
    source.text = stringOf(core(), u"\u0416");
    String* subject = core()->strings().newStringLatin1("abcbc");
    String* result = StringClassNatives::_replace(core(), subject, core()->strings().newStringLatin1("bc")->toAtom(), source);
    EXPECT_EQ(unitsOf(result), u"a\u0416bc");
    // "bc" occurs at 1 and at 3, yet the source is asked once, for the first match.
    EXPECT_EQ(source.calls, 1);
    EXPECT_EQ(source.seen, u"bc@1@abcbc");

    // No match means no question to the source, so the count stays at 1.
    StringClassNatives::_replace(core(), subject, core()->strings().newStringLatin1("zz")->toAtom(), source);
    EXPECT_EQ(source.calls, 1);
}

TEST_P(StringNativesTest, SearchFromNegativeStarts)
{
    String* s = core()->strings().newStringLatin1("abcab");
    String* empty = core()->strings().emptyString();
    // A negative start finds nothing, not even the empty string; ECMAScript would clamp the start
    // to 0 and answer 0. The start is cut to an integer before its sign counts, which is why -0.5
    // below still finds the 'a' at 0.
    EXPECT_EQ(StringNatives::lastIndexOf(s, empty, -5), -1);
    EXPECT_EQ(StringNatives::lastIndexOf(s, core()->strings().newStringLatin1("a"), -1), -1);
    EXPECT_EQ(StringNatives::lastIndexOf(s, core()->strings().newStringLatin1("a"), -0.5), 0);
    EXPECT_EQ(StringNatives::indexOf(s, core()->strings().newStringLatin1("undefined"), 0), -1);
    // A NaN start counts as 0, so the search covers the whole subject and finds the text at 1.
    EXPECT_EQ(StringNatives::indexOf(core()->strings().newStringLatin1("xundefined"), core()->strings().newStringLatin1("undefined"), NAN), 1);
}

TEST_P(StringNativesTest, CharAtUsesTheCachedStrings)
{
    String* s = stringOf(core(), u"A\u00E9\u0416");
    // Both -0.5 and NaN select unit 0. The expected values are pointers to the cached
    // one-character strings, so building a new "A" would fail.
    EXPECT_EQ(StringNatives::charAt(core(), s, -0.5), core()->strings().oneCharString(u'A'));
    EXPECT_EQ(StringNatives::charAt(core(), s, NAN), core()->strings().oneCharString(u'A'));
    // Index 3 equals the length and is already outside; charAt answers with the shared empty
    // string, where charCodeAt below answers NaN.
    EXPECT_EQ(StringNatives::charAt(core(), s, 3), core()->strings().emptyString());
    // 2.9 is cut to 2, the last unit.
    String* wide = StringNatives::charAt(core(), s, 2.9);
    EXPECT_EQ(unitsOf(wide), u"\u0416");
    EXPECT_EQ(wide->getMaster(), nullptr);   // its own unit, not a window on s
    // U+00E9 fits in eight bits, so it comes back as an 8-bit string although the subject also
    // holds U+0416.
    EXPECT_TRUE(StringNatives::charAt(core(), s, 1)->is8Bit());
    EXPECT_TRUE(std::isnan(StringNatives::charCodeAt(s, 3)));
    EXPECT_EQ(StringNatives::charCodeAt(s, NAN), 65);
    // NaN reads unit 0 only where there is one.
    EXPECT_EQ(StringNatives::charAt(core(), core()->strings().emptyString(), NAN), core()->strings().emptyString());
    EXPECT_TRUE(std::isnan(StringNatives::charCodeAt(core()->strings().emptyString(), NAN)));
}

TEST_P(StringNativesTest, SubstrWithNegativeLengthCountsFromTheEnd)
{
    // Five units, each its own index, so the results show which positions were taken. With length
    // -3 from start 1 the result has 5 - 3 = 2 units. That reading alone does not cover the third
    // check: 5 - 2 = 3 units from start 3 would reach "34", but nothing is expected. A change to
    // the negative case has to keep both rows.
    String* s = core()->strings().newStringLatin1("01234");
    EXPECT_EQ(unitsOf(StringNatives::substr(core(), s, 1, -3)), u"12");
    EXPECT_EQ(unitsOf(StringNatives::_substr(core(), s, 1, -3)), u"12");
    EXPECT_EQ(unitsOf(StringNatives::substr(core(), s, 3, -2)), u"");
    // 2 + 2147483647 does not fit in an int32_t, so the end has to be limited without forming that
    // sum as a signed int.
    EXPECT_EQ(unitsOf(StringNatives::_substr(core(), s, 2, 2147483647)), u"234");
    // The lowest int32_t is written as a difference because 2147483648 is no int literal. A start
    // that far before the text lands on 0, and the huge length then takes all five units.
    EXPECT_EQ(unitsOf(StringNatives::_substr(core(), s, -2147483647 - 1, 2147483647)), u"01234");
}

TEST_P(StringNativesTest, CaseMappingReturnsTheReceiverWhenNothingChanges)
{
    String* upper = stringOf(core(), u"ABC\u0416");
    // With nothing to change, the receiver's own pointer comes back; the comparison is by
    // identity.
    EXPECT_EQ(StringNatives::toUpperCase(core(), upper), upper);
    EXPECT_EQ(unitsOf(StringNatives::toLowerCase(core(), upper)), u"abc\u0436");
    // The capital of U+00FF is U+0178. The receiver's units all fit in eight bits but the result's
    // do not, so the mapping cannot assume that the width stays the same.
    String* yuml = stringOf(core(), u"a\u00FF");
    String* mapped = StringNatives::toUpperCase(core(), yuml);
    EXPECT_EQ(unitsOf(mapped), u"A\u0178");
}

TEST_P(StringNativesTest, LocaleCompare)
{
    // One record with its default contents and one with only the bit for comparing null and
    // undefined as text, so rows can differ in that rule alone.
    CompatibilityRecord without;
    CompatibilityRecord with;
    with.low = uint16_t(StringNatives::kLocaleCompareNullAsText);
    String* empty = core()->strings().emptyString();
    String* pqr = core()->strings().newStringLatin1("pqr");
    struct Case {
        String* self;
        Atom other;
        // Held by reference, so both records have to outlive the table; they are locals declared
        // before it.
        const CompatibilityRecord& compatibility;
        int32_t result;
    };
    // The result is the difference of the first units that differ, 'r' - 's' = -1, or 1 and -1 in
    // the rows where one text is the start of the other. Without the bit, undefined against the
    // empty string gives 1 and null against "pqr" gives 0. With it they compare as "undefined" and
    // "null", so "nulm" differs from null by 'm' - 'l' = 1. The integer 12 is compared as text
    // without the bit too.
    const Case cases[] = {
        { pqr, core()->strings().newStringLatin1("pqs")->toAtom(), without, 'r' - 's' },
        { pqr, core()->strings().newStringLatin1("pq")->toAtom(), without, 1 },
        { pqr, core()->strings().newStringLatin1("pqrs")->toAtom(), without, -1 },
        { pqr, core()->strings().newStringLatin1("pqr")->toAtom(), without, 0 },
        { empty, core()->strings().newStringLatin1("a")->toAtom(), without, -1 },
        // A second empty string object is still equal.
        { empty, String::createDynamic(gc(), nullptr, 0, String::kWidth8, true)->toAtom(), without, 0 },
        { empty, kUndefinedAtom, without, 1 },
        { pqr, kNullObjectAtom, without, 0 },
        { empty, kUndefinedAtom, with, -1 },
        { core()->strings().newStringLatin1("undefined"), kUndefinedAtom, with, 0 },
        { core()->strings().newStringLatin1("nulm"), kNullObjectAtom, with, 'm' - 'l' },
        { core()->strings().newStringLatin1("12"), makeIntegerAtom(12), without, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringNatives::localeCompare(core(), c.self, c.other, c.compatibility), c.result)
            << unitsOf(c.self).size() << " " << c.other;
}

TEST_P(StringNativesTest, ConstructGivesStringAtoms)
{
    // No arguments give the atom of the shared empty string.
    EXPECT_EQ(StringClassNatives::construct(core(), nullptr, 0), core()->strings().emptyString()->toAtom());
    Atom args[] = { core()->doubleToAtom(1.5) };
    Atom s = StringClassNatives::construct(core(), args, 1);
    // Stops the test if the atom is not a string, because the next line takes its payload as a
    // String pointer.
    ASSERT_TRUE(isStringAtom(s));
    EXPECT_EQ(unitsOf(atomPointer<String>(s)), u"1.5");
}

// The cases above are TEST_P bodies, which run only once their suite has been instantiated with
// parameters.
QX_CORE_TEST_MODES(StringNativesTest);

} // namespace
} // namespace qorex::test
