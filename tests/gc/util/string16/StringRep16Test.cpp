/*
 * Checks the text operations of strings: creation, joining, slicing, comparison, search, UTF-8
 * output and case mapping. Joined strings stay unflattened until their units are read, so several
 * cases look at a string both before and after a read. Much of the rest turns on the legacy flag,
 * set for content of version 5 or below, which changes how bytes are decoded, whether equal units
 * compare equal and what an out-of-range read returns. Results are read back through units() as
 * UTF-16 or utf8() as bytes.
 */
#include "tests/gc/util/string16/String16TestSupport.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cmath>
#include <string>

namespace KKgc::test {
namespace {

using StringRep16Test = String16Test;
// Instantiates the cases once for incremental and once for greedy collection; without it the
// TEST_P bodies would not run.
INSTANTIATE_STRING16_MODES(StringRep16Test);

// The caller of toUTF8Copy owns the returned block, so it is copied into a std::string before
// being released with VMPI_free.
std::string utf8(StringRep16* s)
{
    char* text = s->toUTF8Copy();
    std::string out = text ? text : "<null>";
    VMPI_free(text);
    return out;
}

} // namespace

TEST_P(StringRep16Test, CreateStopsAtTheTerminator)
{
    const uint16_t text[] = { 'a', 'b', 0, 'c' };
    // The count is only an upper bound: 4 stops at the zero at index 2 and gives length 2, while 1
    // ends before the zero is reached.
    EXPECT_EQ(StringRep16::create(context, text, 4, false)->length(), 2);
    EXPECT_EQ(StringRep16::create(context, text, 1, false)->length(), 1);
    EXPECT_EQ(StringRep16::create(context, nullptr, 5, false)->length(), 0);
    StringRep16* legacy = StringRep16::fromUTF16WithFlag(context, text, 2, 5);
    EXPECT_TRUE(legacy->legacyEncoding());
    EXPECT_FALSE(StringRep16::fromUTF16(context, text, 6)->legacyEncoding());
    EXPECT_EQ(units(StringRep16::fromUTF16(context, text, 6)), u"ab");
}

TEST_P(StringRep16Test, FromUTF8)
{
    EXPECT_EQ(StringRep16::fromUTF8(context, nullptr, 10), context.empty());
    EXPECT_EQ(StringRep16::fromUTF8(context, "", 10), context.empty());

    // C3 A9 decodes to one unit and F0 9F 98 80 to a surrogate pair, so with the t between them
    // these seven bytes become four units.
    StringRep16* decoded = str("\xC3\xA9t\xF0\x9F\x98\x80");
    EXPECT_EQ(units(decoded), u"\u00e9t\U0001F600");
    EXPECT_FALSE(decoded->legacyEncoding());
    // A sequence cut short at the end is dropped; the zero unit reported for it is not counted.
    StringRep16* cut = str("ab\xE2\x82");
    EXPECT_EQ(cut->length(), 2);
    EXPECT_EQ(units(cut), u"ab");

    // Content of version 5 or below: bytes become units, flag set.
    StringRep16* legacy = str("\xC3\xA9", true);
    EXPECT_TRUE(legacy->legacyEncoding());
    EXPECT_EQ(units(legacy), u"\u00c3\u00a9");
}

TEST_P(StringRep16Test, LazyConcatenationFlattensOnRead)
{
    StringRep16* s = str("ab");
    StringRep16* first = s;
    // concat takes its left operand by reference and points s at the joined string, so first is
    // needed to keep hold of the original "ab".
    StringRep16::concat(s, str("cd"));
    StringRep16::concat(s, str("ef"));
    EXPECT_EQ(s->length(), 6);
    // The length is known before any flattening; it is units() on the next line that reads the
    // characters and makes the node flat.
    EXPECT_FALSE(s->isFlat());
    EXPECT_EQ(units(s), u"abcdef");
    EXPECT_TRUE(s->isFlat());
    EXPECT_EQ(units(first), u"ab");   // operands unchanged

    // A middle node flattened first is picked up whole by a later flatten.
    StringRep16* t = str("12");
    StringRep16::concat(t, str("34"));
    StringRep16* middle = t;
    StringRep16::concat(t, str("56"));
    EXPECT_EQ(units(middle), u"1234");
    EXPECT_EQ(units(t), u"123456");

    StringRep16* e = context.empty();
    // e is a local copy of the pointer, so replacing it leaves the context's shared empty string
    // alone.
    StringRep16::concat(e, str("x"));
    EXPECT_EQ(units(e), u"x");
    StringRep16* kept = str("y");
    StringRep16* before = kept;
    // Appending the empty string makes no new node: the pointer itself must stay the same.
    StringRep16::concat(kept, context.empty());
    EXPECT_EQ(kept, before);
}

TEST_P(StringRep16Test, Substring)
{
    StringRep16* hello = str("hello");
    struct Case { int32_t start, end; const char16_t* text; };
    // An end of -1 means the end of the text, and an end past it is clamped: 3 to 99 in "hello"
    // gives "lo". A start at or beyond the end gives an empty text.
    const Case cases[] = {
        { 1, 3, u"el" }, { 0, -1, u"hello" }, { 3, 99, u"lo" }, { 4, 4, u"" }, { 3, 1, u"" }, { 5, -1, u"" },
        { -3, 2, u"he" },   // a negative start counts from 0, never before the block
    };
    for (auto c : cases)
        EXPECT_EQ(units(StringRep16::substring(hello, c.start, c.end)), c.text) << c.start << ".." << c.end;
    // An empty slice is the shared empty string itself, so pointer equality holds.
    EXPECT_EQ(StringRep16::substring(hello, 4, 4), context.empty());

    // A slice inherits the legacy flag from its source, even when its text is ASCII.
    StringRep16* legacy = StringRep16::substring(str("abc", true), 1, 2);
    EXPECT_TRUE(legacy->legacyEncoding());
}

TEST_P(StringRep16Test, Compare)
{
    StringRep16* e = context.empty();
    StringRep16* a = str("a");
    // An empty operand has its own results: 1 on the left and -1 on the right, the opposite sign
    // to a non-empty prefix such as "ab" against "abc".
    EXPECT_EQ(StringRep16::compare(e, a), 1);
    EXPECT_EQ(StringRep16::compare(a, e), -1);
    EXPECT_EQ(StringRep16::compare(a, str("b")), -1);
    EXPECT_EQ(StringRep16::compare(str("abc"), nullptr), 3);
    EXPECT_EQ(StringRep16::compare(e, str("")), 0);
    EXPECT_LT(StringRep16::compare(str("ab"), str("abc")), 0);
    EXPECT_GT(StringRep16::compare(str("abc"), str("ab")), 0);
    // These bytes decode to the unit 0xFFFF, which as a signed 16-bit value would be -1 and sort
    // below 'a'.
    EXPECT_GT(StringRep16::compare(str("\xEF\xBF\xBF"), str("a")), 0);   // units compare unsigned

    StringRep16* joined = str("ab");
    StringRep16::concat(joined, str("c"));
    EXPECT_TRUE(StringRep16::equals(joined, str("abc")));
}

TEST_P(StringRep16Test, EncodingFlagSeparatesNonASCIIText)
{
    const uint16_t eAcute[] = { 0xE9, 0 };
    StringRep16* flagged = StringRep16::fromUTF16(context, eAcute, 5);
    StringRep16* plain = StringRep16::fromUTF16(context, eAcute, 6);
    EXPECT_FALSE(StringRep16::equals(flagged, plain));
    EXPECT_TRUE(StringRep16::equals(flagged, StringRep16::fromUTF16(context, eAcute, 5)));
    EXPECT_TRUE(StringRep16::equals(plain, StringRep16::fromUTF16(context, eAcute, 6)));
    // For pure ASCII text the flag is ignored.
    EXPECT_TRUE(StringRep16::equals(str("abc", true), str("abc")));

    EXPECT_EQ(StringRep16::compareUnits(plain, eAcute, false), 0);
    // The last argument is the flag assumed for the raw units: the same 0xE9 matches the unflagged
    // string with false and differs with true.
    EXPECT_EQ(StringRep16::compareUnits(plain, eAcute, true), 1);
    EXPECT_EQ(StringRep16::compareUnits(plain, nullptr, false), -1);
    const uint16_t none[] = { 0 };
    EXPECT_EQ(StringRep16::compareUnits(context.empty(), eAcute, false), 1);
    EXPECT_EQ(StringRep16::compareUnits(plain, none, false), -1);
}

TEST_P(StringRep16Test, EqualsRange)
{
    StringRep16* s = str("xmlns:a");
    // The end is exclusive: 0 to 5 covers "xmlns", while 0 to 4 below is one unit short and fails.
    EXPECT_TRUE(StringRep16::equalsRange(s, 0, 5, str("xmlns")));
    EXPECT_TRUE(StringRep16::equalsRange(s, 6, -1, str("a")));
    EXPECT_FALSE(StringRep16::equalsRange(s, 0, 4, str("xmlns")));
    EXPECT_FALSE(StringRep16::equalsRange(s, 0, 5, str("xmlnz")));
    // Start 7 equals the length, so the range is empty and matches the empty string.
    EXPECT_TRUE(StringRep16::equalsRange(s, 7, -1, context.empty()));
    EXPECT_FALSE(StringRep16::equalsRange(s, 3, 3, str("n")));
    EXPECT_TRUE(StringRep16::equalsRange(str("abc", true), 1, 3, str("bc")));
    // The flagged string holds C3 and A9 as two units, while the other decodes the same bytes to
    // the single unit E9.
    EXPECT_FALSE(StringRep16::equalsRange(str("a\xC3\xA9", true), 1, 3, str("\xC3\xA9")));
}

TEST_P(StringRep16Test, SearchAndCharAt)
{
    EXPECT_FALSE(StringRep16::startsWithASCII(str("xml"), "xmlns"));
    EXPECT_TRUE(StringRep16::startsWithASCII(str("xmlns:a"), "xmlns"));
    EXPECT_TRUE(StringRep16::startsWithASCII(str("a"), ""));

    EXPECT_EQ(StringRep16::indexOfChar(str("a:b"), ':', 0), 1);
    EXPECT_EQ(StringRep16::indexOfChar(str("ab:"), ':', 0), -1);   // the last unit never counts
    // The result counts from the start index: the colon at index 3, searched from 2, gives 1.
    EXPECT_EQ(StringRep16::indexOfChar(str("a:b:c"), ':', 2), 1);

    StringRep16* abc = str("abc");
    EXPECT_EQ(abc->charAt(1), 'b');
    EXPECT_TRUE(std::isnan(abc->charAt(5)));
    EXPECT_TRUE(std::isnan(abc->charAt(-1)));
    // Out of range, a flagged string gives 0 where an unflagged one gives NaN.
    EXPECT_EQ(str("abc", true)->charAt(5), 0.0);
}

TEST_P(StringRep16Test, UTF8Forms)
{
    StringRep16* s = str("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8(s), "\xC3\xA9t\xC3\xA9");
    char* again = s->toUTF8Dup();
    EXPECT_STREQ(again, "\xC3\xA9t\xC3\xA9");
    VMPI_free(again);
    EXPECT_EQ(context.empty()->toUTF8Dup(), nullptr);

    // System-encoded units are unpacked byte by byte, double-byte units high byte first.
    const uint16_t packed[] = { 'a', 0x82A0, 0xE9, 0 };
    EXPECT_EQ(utf8(StringRep16::fromUTF16(context, packed, 5)), "a\x82\xA0\xE9");
}

TEST_P(StringRep16Test, CaseCopiesAndInternedLowerCase)
{
    // Past the first non-ASCII unit the per-unit mappings take over.
    StringRep16* mixed = str("MiXed\xC3\x89Z\xCE\xA3\xC3\xBF");
    // copyFlat yields lower case and copyFlatTransformed upper case. The last unit, 0xFF, is
    // already lower case, and its upper-case form 0x0178 lies outside Latin-1.
    EXPECT_EQ(units(mixed->copyFlat()), u"mixed\u00e9z\u03c3\u00ff");
    EXPECT_EQ(units(mixed->copyFlatTransformed()), u"MIXED\u00c9Z\u03a3\u0178");
    EXPECT_EQ(context.empty()->copyFlat(), context.empty());

    StringRep16* lower = str("name");
    EXPECT_EQ(lower->internedLowerCase(), lower);

    StringRep16* upper = str("NAME");
    StringRep16* camel = str("Name");
    StringRep16* twin = upper->internedLowerCase();
    EXPECT_EQ(units(twin), u"name");
    EXPECT_EQ(camel->internedLowerCase(), twin);   // one interned twin: pointer equality
    EXPECT_EQ(twin->internedLowerCase(), twin);
    EXPECT_EQ(upper->internedLowerCase(), twin);
    // Two separate strings, folded beyond ASCII, must still arrive at the same interned pointer.
    EXPECT_EQ(str("\xC3\x89T\xC3\x89")->internedLowerCase(), str("\xC3\xA9t\xC3\xA9")->internedLowerCase());
}

TEST_P(StringRep16Test, OwnsItsAuxText)
{
    StringRep16* s = str("x");
    // The string takes ownership of the block and later releases it, so it must come from
    // VMPI_alloc and the test must not free it.
    s->adoptAuxText(static_cast<char*>(VMPI_alloc(8, base::kAllocZero)));
    s->adoptAuxText(static_cast<char*>(VMPI_alloc(8, base::kAllocZero)));   // the first is freed; leaks show under ASan
    EXPECT_NE(s->auxText(), nullptr);
}

} // namespace KKgc::test
