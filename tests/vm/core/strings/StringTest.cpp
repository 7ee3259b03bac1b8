// VM strings: creation from each encoding, appends in place, slicing,
// search, comparison, hashing, index parsing, case mapping and copies.

#include "gc/collector/ZeroCountTable.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <cmath>
#include <string>

namespace qorex::test {
namespace {

// Goes through codeUnitAt for each unit, so a test can compare content without caring whether the
// string is 8-bit or 16-bit, inline, static or a window on a master. The result is a copy outside
// the collector's heap and stays valid whatever happens to the string later.
std::u16string unitsOf(const String* s)
{
    std::u16string out;
    for (int32_t i = 0; i < s->length(); ++i)
        out += s->codeUnitAt(i);
    return out;
}

// The tests compare pointers where a shared or unchanged string must come back, and unitsOf()
// where only the content counts.
class StringTest : public CoreTest {
protected:
    // No length is passed, so the text ends at its terminator. Each byte stands for the unit of
    // the same value: \xE9 gives U+00E9, not a piece of a UTF-8 sequence.
    String* latin1(const char* text) { return core()->strings().newStringLatin1(text); }
};

TEST_P(StringTest, FromUtf8)
{
    // Two bytes decode to one unit, 0xE9, which is below 0x100, so the 8-bit form is chosen.
    String* e = core()->strings().newStringUTF8("\xC3\xA9", 2);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->is8Bit());
    EXPECT_EQ(unitsOf(e), u"\u00E9");

    // A lead byte with nothing after it is malformed. With the last argument false the byte is
    // kept as the unit of its own value, 0xC3; with true, creation answers null.
    String* lone = String::createUTF8(core(), "\xC3", 1, String::kWidthAuto, false, false);
    ASSERT_TRUE(lone);
    EXPECT_EQ(unitsOf(lone), u"\u00C3");
    EXPECT_EQ(String::createUTF8(core(), "\xC3", 1, String::kWidthAuto, false, true), nullptr);

    // U+00FF fits the 8-bit form, also when width 0 is asked.
    String* yuml = String::createUTF8(core(), "x\xC3\xBF", 3, String::kWidth8, false, true);
    ASSERT_TRUE(yuml);
    EXPECT_TRUE(yuml->is8Bit());
    EXPECT_EQ(unitsOf(yuml), u"x\u00FF");
    // C4 80 is U+0100, the first code point that does not fit 8 bits. An explicit 8-bit width is a
    // demand, so the answer is null even in the lenient mode.
    EXPECT_EQ(String::createUTF8(core(), "\xC4\x80", 2, String::kWidth8, false, false), nullptr);

    // Length -1 reads up to the terminator. One, three and four bytes become one, one and two
    // units, since U+1F600 needs a surrogate pair.
    String* wide = core()->strings().newStringUTF8("a\xE2\x82\xAC\xF0\x9F\x98\x80", -1);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wide->is8Bit());
    EXPECT_EQ(unitsOf(wide), u"a\u20AC\U0001F600");
    // Above U+10FFFF is malformed.
    EXPECT_EQ(core()->strings().newStringUTF8("\xF4\x90\x80\x80", 4, true), nullptr);
    // In the lenient mode none of the four bytes is dropped or merged: each becomes a unit, hence
    // length 4.
    String* lax = core()->strings().newStringUTF8("\xF4\x90\x80\x80", 4, false);
    ASSERT_TRUE(lax);
    EXPECT_EQ(lax->length(), 4);
}

TEST_P(StringTest, SharedEmptyAndOneCharacterStrings)
{
    // These compare pointers: empty and one-character results must be the core's shared objects,
    // whichever encoding they came from. A null C string counts as empty.
    EXPECT_EQ(core()->strings().newStringUTF8("", 0), core()->strings().emptyString());
    EXPECT_EQ(core()->strings().newStringFromCString(nullptr), core()->strings().emptyString());
    EXPECT_EQ(core()->strings().newStringFromCString("a"), core()->strings().oneCharString('a'));
    const char16_t z[] = u"z";
    EXPECT_EQ(core()->strings().newStringUTF16(z, 1), core()->strings().oneCharString('z'));
}

TEST_P(StringTest, FromUtf16)
{
    const char16_t latin[] = u"caf\u00E9";
    String* s = core()->strings().newStringUTF16(latin, 4);
    // All four units are below 0x100, so the 16-bit input is stored in 8 bits. U+00E9 is above
    // 0x7F, which is why the string is 8-bit but not seven-bit.
    EXPECT_TRUE(s->is8Bit());
    EXPECT_FALSE(s->isSevenBit());
    EXPECT_EQ(unitsOf(s), latin);
    const char16_t wide[] = u"\u0416x";
    String* w = core()->strings().newStringUTF16(wide, 2);
    EXPECT_FALSE(w->is8Bit());
    // The unit 0x0416 cannot be narrowed, and asking for 8 bits answers null instead of a wider
    // string.
    EXPECT_EQ(String::createUTF16(core(), wide, 2, String::kWidth8, false, false), nullptr);
    // 0xD800 opens a surrogate pair but 'a' cannot close it. Strict creation refuses this, lenient
    // creation accepts it.
    const char16_t lone[] = { 0xD800, 'a', 0 };
    EXPECT_EQ(core()->strings().newStringUTF16(lone, 2, true), nullptr);
    ASSERT_TRUE(core()->strings().newStringUTF16(lone, 2, false));
    // A complete pair passes the strict check. The trailing zero is needed here because the length
    // is given as -1.
    const char16_t pair[] = { 0xD83D, 0xDE00, 0 };
    EXPECT_TRUE(core()->strings().newStringUTF16(pair, -1, true));
}

TEST_P(StringTest, AppendsReuseOneBuffer)
{
    String* a = core()->strings().newStringLatin1("ab");
    String* b = core()->strings().newStringLatin1("c");
    String* first = String::append(core(), a, b);
    // The first append may answer either a string with its own buffer or a window on one, so the
    // master is taken from whichever it is.
    String* master = first->isDependent() ? first->getMaster() : first;
    // The new unit goes behind "abc" in the master's buffer. The earlier result is not disturbed,
    // because it keeps its own length of 3 and never reads the fourth unit.
    String* second = String::append(core(), first, b);
    ASSERT_TRUE(second->isDependent());
    EXPECT_EQ(second->getMaster(), master);
    String* third = String::append(core(), second, b);
    EXPECT_EQ(third->getMaster(), master);
    EXPECT_EQ(unitsOf(third), u"abccc");
    EXPECT_EQ(unitsOf(first), u"abc");
    // Appending to an earlier result again: a new buffer; the later results stay intact.
    String* branch = String::append(core(), second, latin1("X"));
    // The buffer already holds "abccc". Writing X behind the four units of the second string would
    // overwrite the fifth unit, which the third string reads, so this append must leave the shared
    // buffer.
    EXPECT_NE(branch->getMaster(), master);
    EXPECT_EQ(unitsOf(branch), u"abccX");
    EXPECT_EQ(unitsOf(third), u"abccc");
    EXPECT_EQ(unitsOf(second), u"abcc");
    // Wider units never go in place.
    const char16_t zhe[] = u"\u0416";
    // The right operand may be raw units with a null string. An 8-bit buffer cannot take 0x0416,
    // so all six units end up in a 16-bit string.
    String* widened = String::appendChars(core(), third, nullptr, zhe, 1, String::kWidth16);
    EXPECT_FALSE(widened->is8Bit());
    EXPECT_EQ(unitsOf(widened), u"abccc\u0416");
    // With an empty or null operand there is nothing to join, and the other operand itself comes
    // back.
    EXPECT_EQ(String::concat(core(), core()->strings().emptyString(), b), b);
    EXPECT_EQ(String::append(core(), a, nullptr), a);
}

TEST_P(StringTest, LongAppendLoopKeepsEveryUnit)
{
    String* s = core()->strings().emptyString();
    std::u16string expected;
    // Starts from the shared empty string and adds one unit at a time, so the buffer has to grow
    // on the way. The repeating alphabet makes a unit that was lost or moved during growth show up
    // in the comparison.
    for (int i = 0; i < 3000; ++i) {
        char c = char('a' + i % 26);
        s = String::appendChars(core(), s, nullptr, &c, 1, String::kWidth8);
        expected += char16_t(c);
    }
    EXPECT_EQ(unitsOf(s), expected);
}

TEST_P(StringTest, Slicing)
{
    String* s = latin1("hello world");
    // A start behind the end gives the shared empty string; the bounds are not swapped.
    EXPECT_EQ(String::makeSubstring(core(), s, 3, 2), core()->strings().emptyString());
    // A slice of one unit is the shared character string, not a window that would keep its master
    // alive.
    EXPECT_EQ(String::makeSubstring(core(), latin1("xAy"), 1, 2), core()->strings().oneCharString('A'));
    // The bounds are clamped to 0 and 11. That covers the whole string, so no new object is made.
    EXPECT_EQ(String::makeSubstring(core(), s, -5, 99), s);
    String* world = String::makeSubstring(core(), s, 6, 11);
    EXPECT_TRUE(world->isDependent());
    // A slice of a slice refers to the root string, not to the slice: offset 1 in "world", itself
    // at 6, is offset 7 in s. Windows therefore do not form chains.
    String* orl = String::makeSubstring(core(), world, 1, 4);
    EXPECT_EQ(orl->getMaster(), s);
    EXPECT_EQ(unitsOf(orl), u"orl");
    // The second number is a length here and an end position in makeSlice. Start -5 means 11 - 5 =
    // 6; a length of 3 and an end of -2, that is 9, both select units 6 to 8.
    EXPECT_EQ(unitsOf(String::makeSubstr(core(), s, -5, 3)), u"wor");
    EXPECT_EQ(unitsOf(String::makeSlice(core(), s, -5, -2)), u"wor");
    EXPECT_EQ(String::makeSlice(core(), s, 5, 2), core()->strings().emptyString());
}

TEST_P(StringTest, DetachFromCopiesOnlyStringsOnTheBytes)
{
    // The array is writable so that its content can be destroyed further down. Strings made on it
    // with the last argument true read the caller's bytes in place.
    char pool[] = "pool bytes that go away";
    const char other[] = "bytes that stay";
    String* onPool = core()->strings().createStringLatin1(pool, 10, 0, true);
    String* windowOnPool = String::makeSubstring(core(), onPool, 5, 10);
    String* elsewhere = core()->strings().createStringLatin1(other, 5, 0, true);
    String* own = latin1("pool bytes");
    String* windowOnOwn = String::makeSubstring(core(), own, 5, 10);
    // The window comes before its master, so it must be recognised as lying on the pool while the
    // master still points there. The last three strings have their units elsewhere and must be
    // left as they are.
    for (String* s : { windowOnPool, onPool, elsewhere, own, windowOnOwn })
        String::detachFrom(s, pool, sizeof pool);
    // A string that still read the pool would now show X's, so the content checks below prove that
    // the units were copied.
    std::fill(pool, pool + sizeof pool, 'X');
    EXPECT_EQ(onPool->kind(), String::kKindDynamic);
    EXPECT_EQ(unitsOf(onPool), u"pool bytes");
    EXPECT_EQ(windowOnPool->kind(), String::kKindDynamic);
    // The window owns its five units now and no longer needs the master.
    EXPECT_EQ(windowOnPool->getMaster(), nullptr);
    EXPECT_EQ(unitsOf(windowOnPool), u"bytes");
    EXPECT_EQ(elsewhere->kind(), String::kKindStatic);
    EXPECT_TRUE(windowOnOwn->isDependent());
    EXPECT_EQ(unitsOf(windowOnOwn), u"bytes");
}

TEST_P(StringTest, Search)
{
    String* s = latin1("abcabc");
    EXPECT_EQ(String::indexOfString(s, latin1("bc"), 0), 1);
    EXPECT_EQ(String::indexOfString(s, latin1("bc"), 2), 4);
    // An empty needle matches at the start position, which is clamped to the length: 99 becomes 6.
    // A null needle is never found.
    EXPECT_EQ(String::indexOfString(s, core()->strings().emptyString(), 99), 6);
    EXPECT_EQ(String::indexOfString(s, nullptr, 0), -1);
    EXPECT_EQ(String::lastIndexOfString(s, latin1("bc"), 99), 4);
    // The start limits where a match may begin, not where it ends. The match at 4 begins behind 3,
    // so the one at 1 is the answer.
    EXPECT_EQ(String::lastIndexOfString(s, latin1("bc"), 3), 1);
    EXPECT_EQ(String::lastIndexOfString(s, latin1("bc"), -1), -1);
    const char16_t wide[] = u"\u0416abc";
    // The needle is 8-bit and the text 16-bit; units are compared by value across the widths.
    EXPECT_EQ(String::indexOfString(core()->strings().newStringUTF16(wide, 4), latin1("bc"), 0), 2);
    // The last two arguments bound the range searched. "ca" takes units 2 and 3, so an end of 6
    // finds it, while an end of 3 cuts off its second unit.
    EXPECT_EQ(String::indexOfLatin1(s, "ca", -1, 0, 6), 2);
    EXPECT_EQ(String::indexOfLatin1(s, "ca", -1, 0, 3), -1);
    EXPECT_EQ(String::indexOfCharCode(s, 'c', 3, 6), 5);
    EXPECT_TRUE(String::matchesLatin1At(s, "cab", -1, 2));
    // The text from 2 on is "cabc": the length fits, but the last unit differs. Position 6 in the
    // next check is the end of the text, where nothing but an empty text could match.
    EXPECT_FALSE(String::matchesLatin1At(s, "cabx", -1, 2));
    EXPECT_FALSE(String::matchesLatin1At(s, "a", -1, 6));
    EXPECT_TRUE(String::matchesAtIgnoringCase(latin1("xHeLLo"), "hello", -1, 1));
    EXPECT_TRUE(String::isXmlWhitespace(latin1(" \t\r\n")));
    EXPECT_FALSE(String::isXmlWhitespace(latin1(" x")));
}

TEST_P(StringTest, CompareEqualsAndHash)
{
    // The sign is the reverse of strcmp: 1 when the second string sorts later, -1 when the first
    // one does. A proper prefix sorts first. Code that sorts with this result has to allow for
    // that.
    EXPECT_EQ(String::compare(latin1("pqr"), latin1("pqs"), 0, 0), 1);
    EXPECT_EQ(String::compare(latin1("pqr"), latin1("pq"), 0, 0), -1);
    EXPECT_EQ(String::compare(latin1("rs"), latin1("pqr"), 2, 0), -1);
    EXPECT_EQ(String::compare(latin1("pq"), latin1("pq"), 0, 0), 0);
    const char16_t units[] = u"caf\u00E9";
    // The width is forced to 16 so that the same text exists in both forms. Equality and hash must
    // ignore the width, or a table keyed by strings would miss one of them.
    String* wide = String::createUTF16(core(), units, 4, String::kWidth16, false, false);
    String* narrow = core()->strings().newStringUTF8("caf\xC3\xA9");
    EXPECT_TRUE(String::equals(wide, narrow));
    EXPECT_EQ(String::hashCode(wide), String::hashCode(narrow));
    EXPECT_TRUE(String::equalsNullable(nullptr, nullptr));
    EXPECT_FALSE(String::equalsNullable(wide, nullptr));
    EXPECT_TRUE(String::equalsLatin1(narrow, "caf\xE9", -1));
    EXPECT_TRUE(String::equalsUTF16(narrow, units, 4));
    // Decimal text hashes as the number it spells, so a key gives the same hash as text and as an
    // integer. This reaches up to 4294967295, which parseIndex() refuses as an index.
    EXPECT_EQ(String::hashCode(latin1("123")), String::hashUint(123));
    EXPECT_EQ(String::hashUint(0), 48);
    EXPECT_EQ(String::hashCode(latin1("4294967295")), String::hashUint(4294967295u));
    EXPECT_EQ(String::hashCode(core()->strings().emptyString()), 0);
}

TEST_P(StringTest, IndexParsing)
{
    // Being an index and being an integer are separate answers. 268435456 is an index but too
    // large for an integer atom here; 4294967294 is the largest index, and one more is refused.
    // Leading zeros, empty text and trailing letters make neither.
    struct Case { const char* text; bool index; uint32_t value; bool integer; };
    const Case cases[] = {
        { "007", false, 0, false }, { "0", true, 0, true }, { "4294967295", false, 0, false },
        { "4294967294", true, 4294967294u, false }, { "268435455", true, 268435455, true },
        { "268435456", true, 268435456, false }, { "", false, 0, false }, { "12a", false, 0, false },
        { "99999999999", false, 0, false },
    };
    for (const Case& c : cases) {
        // The value is checked only for accepted texts; the test promises nothing about it after a
        // refusal.
        uint32_t value = 77;
        String* s = latin1(c.text);
        EXPECT_EQ(String::parseIndex(s, value), c.index) << c.text;
        if (c.index) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // Parsing records its finding in the string's flags, so the flag can be checked only after
        // parseIndex() has run.
        EXPECT_EQ((s->flags() & String::kNotInteger) != 0, !c.integer) << c.text;
        // Cached answers agree with fresh ones.
        EXPECT_EQ(String::parseIndex(s, value), c.index) << c.text;
        // Uses a second string of the same text, so for texts longer than one character the answer
        // does not come from flags left on s. Atom(0) means that the text is not an integer.
        Atom integer = String::asIntegerAtom(latin1(c.text));
        EXPECT_EQ(integer, c.integer ? makeIntegerAtom(int32_t(c.value)) : Atom(0)) << c.text;
    }
}

TEST_P(StringTest, CaseMapping)
{
    // The capital of U+00FF is U+0178, which does not fit 8 bits, so an 8-bit input must be able
    // to give a 16-bit result.
    String* up = String::toUpper(core(), latin1("ab\xFF"));
    EXPECT_FALSE(up->is8Bit());
    EXPECT_EQ(unitsOf(up), u"AB\u0178");
    String* sharp = latin1("\xDF");
    // Mapping goes unit by unit, and sharp s has no one-unit capital here. It stays, and the same
    // object comes back.
    EXPECT_EQ(String::toUpper(core(), sharp), sharp);
    const char16_t sigma[] = u"\u03C2\u0131\u017F\u1FBE";
    // None of these is the usual lowercase partner of its capital: final sigma, dotless i, long s
    // and U+1FBE still map to the ordinary capitals, one unit for one unit.
    EXPECT_EQ(unitsOf(String::toUpper(core(), core()->strings().newStringUTF16(sigma, 4))), u"\u03A3IS\u0399");
    const char16_t lower[] = u"\u0130\u212A\u2126";
    EXPECT_EQ(unitsOf(String::toLower(core(), core()->strings().newStringUTF16(lower, 3))), u"ik\u03C9");
    const char16_t upper16[] = u"\u0416BC";
    String* already = core()->strings().newStringUTF16(upper16, 3);
    // When no unit changes, the input is answered itself and no copy is made.
    EXPECT_EQ(String::toUpper(core(), already), already);
    EXPECT_TRUE(String::toLower(core(), latin1("ABC"))->isSevenBit());
}

TEST_P(StringTest, ToNumberAndCopies)
{
    EXPECT_EQ(String::toNumber(latin1(" 0x1F ")), 31.0);
    EXPECT_EQ(String::toNumber(core()->strings().emptyString()), 0.0);
    EXPECT_TRUE(std::isnan(String::toNumber(latin1("1x"))));
    {
        // The length counts bytes: four units become five. The terminator follows and is not part
        // of the length.
        StringUtf8Copy copy(latin1("caf\xE9"));
        EXPECT_EQ(std::string(copy.data(), copy.length()), "caf\xC3\xA9");
        EXPECT_EQ(copy.data()[copy.length()], 0);
    }
    const char16_t emoji[] = u"x\U0001F600";
    // The pair must be joined into one four-byte sequence, not encoded as two halves of three
    // bytes each.
    StringUtf8Copy wide(core()->strings().newStringUTF16(emoji, 3));
    EXPECT_STREQ(wide.data(), "x\xF0\x9F\x98\x80");
    // A null string still gives readable, terminated data, so callers need no check of their own.
    StringUtf8Copy none(nullptr);
    EXPECT_STREQ(none.data(), "");
    StringUtf16Copy units(latin1("hi"));
    EXPECT_EQ(std::u16string(units.data()), u"hi");
}

TEST_P(StringTest, Utf16UnitsOfEveryWidth)
{
    const char16_t emoji[] = u"x\U0001F600";
    String* wide = core()->strings().newStringUTF16(emoji, 3);
    // Four units from offset 2 of a longer string. Reading from the master's start, or up to its
    // end, would give another text.
    String* dependent = String::makeSubstr(core(), latin1("a caf\xE9 table"), 2, 4);
    EXPECT_TRUE(dependent->isDependent());
    const struct {
        const char* name;
        String* string;
        std::u16string units;
    } cases[] = {
        {"Latin-1 above 0x7F", latin1("caf\xE9"), u"caf\u00E9"},
        {"16-bit with a surrogate pair", wide, u"x\U0001F600"},
        {"a substring of another", dependent, u"caf\u00E9"},
        {"empty", core()->strings().emptyString(), u""},
        {"null", nullptr, u""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(utf16Units(test.string), test.units) << test.name;
}

TEST_P(StringTest, CopyToAnotherCore)
{
    // A second core on the same collector. Each core has shared strings of its own, which is why
    // an empty string must become the other core's empty string and not a copy.
    OxmCore other(gc());
    String* narrow = String::copyToCore(latin1("caf\xE9"), &other);
    EXPECT_TRUE(narrow->is8Bit());
    EXPECT_EQ(unitsOf(narrow), u"caf\u00E9");
    const char16_t units[] = u"\u0416x";
    String* wide = String::copyToCore(core()->strings().newStringUTF16(units, 2), &other);
    EXPECT_FALSE(wide->is8Bit());
    EXPECT_EQ(unitsOf(wide), units);
    EXPECT_EQ(String::copyToCore(core()->strings().emptyString(), &other), other.strings().emptyString());
}

TEST_P(StringTest, Utf8IndexCursorConvertsPositions)
{
    // Units: a, U+00E9, U+20AC, U+1F600 (a pair, one four-byte sequence), b.
    Utf8IndexCursor cursor(core()->strings().newStringUTF8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b"));
    // The characters begin at units 0, 1, 2, 3 and 5 and at bytes 0, 1, 3, 6 and 10. The cursor
    // keeps its place between calls, so the order of these checks matters: it mixes steps forward,
    // steps back and both directions of conversion.
    EXPECT_EQ(cursor.unitToByte(0), 0);
    EXPECT_EQ(cursor.unitToByte(2), 3);
    EXPECT_EQ(cursor.unitToByte(3), 6);
    EXPECT_EQ(cursor.unitToByte(1), 1);   // backward: from the start again
    EXPECT_EQ(cursor.unitToByte(5), 10);
    EXPECT_EQ(cursor.unitToByte(4), 10);   // inside the pair: after it
    EXPECT_EQ(cursor.byteToUnit(6), 3);
    EXPECT_EQ(cursor.byteToUnit(10), 5);
    // The position behind the last unit is valid too and gives the full size: 1 + 2 + 3 + 4 + 1 =
    // 11 bytes.
    EXPECT_EQ(cursor.unitToByte(6), 11);
    EXPECT_EQ(cursor.byteToUnit(3), 2);
    // In seven-bit text each unit is one byte, so both conversions answer their input.
    Utf8IndexCursor ascii(core()->strings().newStringLatin1("plain"));
    EXPECT_EQ(ascii.unitToByte(3), 3);
    EXPECT_EQ(ascii.byteToUnit(4), 4);
}

TEST_P(StringTest, StringsHeldOnlyByOtherStringsSurviveCollection)
{
    // Root memory is scanned by the collector, so what it points to stays alive without help from
    // the stack.
    auto** root = static_cast<String**>(gc()->allocRootMemory(sizeof(String*)));
    String* base = core()->strings().newStringLatin1("the quick brown fox");
    String* part = String::makeSubstring(core(), base, 4, 9);
    *root = String::append(core(), part, core()->strings().newStringLatin1("silver"));
    // A pointer left on the stack would keep these strings alive by itself and hide a missing
    // reference between strings.
    base = part = nullptr;
    for (int i = 0; i < 3; ++i) {
        // New strings fill memory that was freed, so units released too early are likely to be
        // overwritten and show in the final comparison.
        for (int k = 0; k < 300; ++k)
            core()->strings().newStringLatin1("garbage garbage");
        gc()->collect();
        // Objects can also be freed through their reference counts, so the strings must outlive
        // this as well as the collection.
        gc()->zeroCountTable().reap(true);
    }
    EXPECT_EQ(unitsOf(*root), u"quicksilver");
    // Root memory is not collected; it has to be freed by hand.
    gc()->freeRootMemory(root);
}

// Strings whose units follow them in their own allocation read, compare
// and hash as strings with their own buffer; slices, copies, appends and
// collections leave their units intact, and long ones keep a buffer.
TEST_P(StringTest, InlineStringsReadAsStringsWithTheirOwnBuffer)
{
    // The last two rows lie on either side of the size limit: 200 units of 8 bits stay inline, 300
    // units of 16 bits get a buffer.
    const struct {
        std::u16string units;
        uint32_t kind;
        bool eightBit;
        bool sevenBit;
    } cases[] = {
        { u"ab", String::kKindInline, true, true },
        { u"caf\u00E9 au lait", String::kKindInline, true, false },
        { u"\u0416x\U0001F600", String::kKindInline, false, false },
        { std::u16string(200, u'q'), String::kKindInline, true, true },
        { std::u16string(300, u'\u0416'), String::kKindDynamic, false, false },
    };
    for (const auto& c : cases) {
        const int32_t length = int32_t(c.units.size());
        String* s = String::createInlineUTF16(core(), c.units.data(), length);
        String* own = core()->strings().newStringUTF16(c.units.data(), length);
        EXPECT_EQ(s->kind(), c.kind) << length;
        EXPECT_EQ(s->is8Bit(), c.eightBit) << length;
        EXPECT_EQ(s->isSevenBit(), c.sevenBit) << length;
        EXPECT_EQ(unitsOf(s), c.units);
        EXPECT_TRUE(String::equals(s, own)) << length;
        EXPECT_EQ(String::hashCode(s), String::hashCode(own)) << length;
        // The units lie behind the object in the same allocation and must be counted with it: 200
        // 8-bit units need at least sizeof(String) + 200 bytes.
        EXPECT_GE(s->bytesUsed(), sizeof(String) + (size_t(length) << s->width())) << length;
    }
    EXPECT_EQ(String::createInlineUTF16(core(), u"", 0), core()->strings().emptyString());
    EXPECT_EQ(String::createInlineUTF16(core(), u"z", 1), core()->strings().oneCharString('z'));

    // A slice held alone keeps its inline master through collections.
    auto** root = static_cast<String**>(gc()->allocRootMemory(2 * sizeof(String*)));
    // Only the slice is rooted. The master's units live inside the master, so if that object were
    // freed the slice would lose them.
    String* master = String::createInlineUTF16(core(), u"the quick brown fox", 19);
    root[0] = String::makeSubstring(core(), master, 4, 9);
    root[1] = String::append(core(), String::createInlineUTF16(core(), u"quick", 5), latin1("silver"));
    master = nullptr;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 300; ++k)
            String::createInlineUTF16(core(), u"garbage garbage", 15);
        gc()->collect();
        gc()->zeroCountTable().reap(true);
    }
    EXPECT_EQ(unitsOf(root[0]), u"quick");
    EXPECT_EQ(unitsOf(root[1]), u"quicksilver");
    gc()->freeRootMemory(root);

    // Given a buffer of its own, an inline string keeps its units.
    String* moved = String::createInlineUTF16(core(), u"moved \u0416", 7);
    // The string object stays the same and only its units move, so pointers to it remain good.
    String::makeDynamic(moved);
    EXPECT_EQ(moved->kind(), String::kKindDynamic);
    EXPECT_EQ(unitsOf(moved), u"moved \u0416");
    // Bytes going away never concern inline units.
    String* kept = String::createInlineUTF16(core(), u"kept", 4);
    // The range begins at the string itself and so covers units that follow it. They can go away
    // only together with the string, so nothing is copied.
    String::detachFrom(kept, kept, 4096);
    EXPECT_EQ(kept->kind(), String::kKindInline);
    EXPECT_EQ(unitsOf(kept), u"kept");
}

// Parameterized tests run only for a suite that is instantiated; without this line none of the
// StringTest cases would run.
QX_CORE_TEST_MODES(StringTest);

} // namespace
} // namespace qorex::test
