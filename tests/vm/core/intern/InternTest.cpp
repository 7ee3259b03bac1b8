// The intern table: one string per content whatever the source, integers
// without a string, rebuilds at the stated loads, weak entries.

#include "vm/core/strings/String.h"

#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <string>

namespace qorex::test {
namespace {

using InternTest = CoreTest;

// Results are compared as pointers almost throughout: equal content has to give the same String
// object, whichever encoding or number it was interned from.
TEST_P(InternTest, OneStringPerContent)
{
    String* fromUtf8 = core()->strings().internStringUTF8("length");
    const char16_t units[] = u"length";
    // A length of -1 means that the text ends at its terminating zero.
    EXPECT_EQ(core()->strings().internStringUTF16(units, -1), fromUtf8);
    EXPECT_EQ(core()->strings().internStringLatin1("length"), fromUtf8);
    EXPECT_TRUE(fromUtf8->isInterned());
    EXPECT_EQ(core()->strings().internInt(7), core()->strings().internStringLatin1("7"));
    EXPECT_EQ(core()->strings().internInt(-123), core()->strings().internStringLatin1("-123"));
    // 2147483648 is 2^31, one more than an int32 can hold. Read as signed it would become
    // -2147483648, so the text shows that the unsigned value was kept.
    String* big = core()->strings().internUint32(2147483648u);
    EXPECT_TRUE(String::equalsLatin1(big, "2147483648", -1));
    EXPECT_EQ(core()->strings().internDoubleString(0.5), core()->strings().internStringLatin1("0.5"));
    // This string is made without being interned. Interning it finds no equal entry and enters the
    // object itself, so the later lookups by content answer this same pointer. The name must not
    // have been interned earlier in the test.
    String* made = core()->strings().newStringLatin1("fresh name");
    EXPECT_EQ(core()->strings().internString(made), made);
    EXPECT_EQ(core()->strings().internStringUTF8("fresh name"), made);
    // The range is half open: positions 2 to 11 of "a fresh name!" are the ten characters of
    // "fresh name".
    EXPECT_EQ(core()->strings().internSubstring(core()->strings().newStringLatin1("a fresh name!"), 2, 12), made);
    const char16_t wide[] = u"\u0416ar";
    String* w = core()->strings().internStringUTF16(wide, 3);
    // The literal is split because the "a" would otherwise be read as one more hex digit of \x96.
    EXPECT_EQ(core()->strings().internStringUTF8("\xD0\x96" "ar"), w);
    // 0xC3 starts a two-byte UTF-8 sequence whose second byte is absent. With the last argument
    // true, malformed input gives null instead of a string.
    EXPECT_EQ(core()->strings().internStringUTF8("\xC3", 1, true), nullptr);
    EXPECT_EQ(core()->strings().internConstantString("null"), core()->strings().constants().null);
}

// A find answers null for unknown content, and after the content is interned it answers that very
// string.
TEST_P(InternTest, LookupsThatNeverCreate)
{
    EXPECT_EQ(core()->strings().findInternedStringUTF8("not yet", -1), nullptr);
    String* w = core()->strings().internStringUTF8("\xE2\x82\xAC" "uro");
    EXPECT_EQ(core()->strings().findInternedStringUTF8("\xE2\x82\xAC" "uro", -1), w);
    // The same 3000-character text is looked up before and after it is interned, so a long key is
    // tried both as a miss and as a hit.
    std::string longName(3000, 'n');
    EXPECT_EQ(core()->strings().findInternedStringUTF8(longName.c_str(), -1), nullptr);
    String* interned = core()->strings().internStringLatin1(longName.c_str());
    EXPECT_EQ(core()->strings().findInternedStringUTF8(longName.c_str(), -1), interned);
}

TEST_P(InternTest, ByteSwappedUtf16)
{
    const char16_t swapped[] = { 0x6100, 0x1604, 0 };   // "a", U+0416 with their bytes swapped
    // With the first argument 0 the units are swapped while copying: 0x6100 becomes 0x0061, "a".
    // Below, 1 leaves them as they are and 2 swaps again.
    String* s = core()->strings().newStringEndianUTF16(0, swapped, -1);
    ASSERT_EQ(s->length(), 2);
    EXPECT_EQ(s->codeUnitAt(0), u'a');
    EXPECT_EQ(s->codeUnitAt(1), u'\u0416');
    const char16_t plain[] = u"ab";
    EXPECT_TRUE(String::equalsLatin1(core()->strings().newStringEndianUTF16(1, plain, 2), "ab", -1));
    // A null source gives the shared empty string even though the length says 5, so the length is
    // not used to read from it.
    EXPECT_EQ(core()->strings().newStringEndianUTF16(0, nullptr, 5), core()->strings().emptyString());
    // 0x4100 swaps to 0x0041, "A". Checking the last of the 2500 units shows that the swap ran to
    // the end of a long text.
    std::u16string big(2500, char16_t(0x4100));
    String* large = core()->strings().newStringEndianUTF16(2, big.c_str(), int32_t(big.size()));
    EXPECT_EQ(large->length(), 2500);
    EXPECT_EQ(large->codeUnitAt(2499), u'A');
}

TEST_P(InternTest, IntegerLookupsMakeNoString)
{
    String* found = nullptr;
    // The number's text has not been interned yet, so the lookup reports a miss. It starts to
    // succeed once the digits are interned as text below, with that same string as the result.
    EXPECT_FALSE(core()->strings().findInternedUint32(424242, &found));
    String* s = core()->strings().internStringLatin1("424242");
    EXPECT_TRUE(core()->strings().findInternedUint32(424242, &found));
    EXPECT_EQ(found, s);
    // 4294967295 is the largest uint32; it goes through the same miss, intern and hit as the
    // smaller number.
    EXPECT_FALSE(core()->strings().findInternedUint32(4294967295u, &found));
    String* top = core()->strings().internUint32(4294967295u);
    EXPECT_TRUE(core()->strings().findInternedUint32(4294967295u, &found));
    EXPECT_EQ(found, top);
}

TEST_P(InternTest, ShortSubstringOfALongTextGetsItsOwnCopy)
{
    String* text = core()->strings().newStringLatin1("a long text of which only one short name is kept");
    // Takes positions 2 to 5, "long", as a string that still shares the characters of the whole
    // text.
    String* name = String::makeSubstring(core(), text, 2, 6);
    ASSERT_TRUE(name->isDependent());
    // Interning keeps the object but gives it characters of its own, so a short interned name no
    // longer depends on the long text it was cut from.
    EXPECT_EQ(core()->strings().internString(name), name);
    EXPECT_FALSE(name->isDependent());
    EXPECT_TRUE(String::equalsLatin1(name, "long", -1));
}

// Fills the table with 'live' interned strings held from root memory and
// 'dead' interned strings that a collection turns into tombstones.
class InternLoadTest : public CoreTest {
protected:
    void SetUp() override
    {
        m_roots = static_cast<String**>(gc()->allocRootMemory(sizeof(String*) * 1024));
    }
    void TearDown() override
    {
        gc()->freeRootMemory(m_roots);
        CoreTest::TearDown();
    }
    // Interns live0, live1 and so on until the table's own count reaches the target. Strings the
    // core has already interned count too, so m_held may end below 'live'. A second call goes on
    // from m_held and adds only what is missing.
    void fillTo(int32_t live)
    {
        while (core()->strings().stringTable().count() < live) {
            // The table's entries are weak; this slot in root memory is what keeps the string
            // alive through a collection.
            m_roots[m_held] = core()->strings().internStringLatin1(("live" + std::to_string(m_held)).c_str());
            ++m_held;
        }
    }
    // The numbering starts at dead0 on each call. The strings are made inside runHidden and no
    // pointer is returned, so that no leftover stack word keeps one alive when the collection
    // follows.
    void addDead(int32_t count)
    {
        KKgc::test::runHidden([&] {
            for (int i = 0; i < count; ++i)
                core()->strings().internStringLatin1(("dead" + std::to_string(i)).c_str());
            return uintptr_t(0);
        });
        gc()->collect();
    }
    String** m_roots = nullptr;
    int m_held = 0;
};

TEST_P(InternLoadTest, RebuildsAtTheLoadLimit)
{
    const StringTable& table = core()->strings().stringTable();
    // The numbers below hold for this capacity only: 819 of 1024 is just under 80 per cent, which
    // would be 819.2.
    ASSERT_EQ(table.capacity(), 1024);
    fillTo(818);
    ASSERT_EQ(table.count(), 818);
    EXPECT_EQ(table.capacity(), 1024);
    // Adding the 819th entry does not grow the table by itself. The load is looked at on the next
    // lookup, and even a name that is already present sets off the rebuild.
    fillTo(819);
    EXPECT_EQ(table.capacity(), 1024);
    core()->strings().internStringLatin1("live0");   // the lookup after the 819th entry grows the table
    EXPECT_EQ(table.capacity(), 2048);
    EXPECT_EQ(table.count(), 819);
    // After the rebuild every held string must still be found by its content, as the same object.
    for (int i = 0; i < m_held; ++i)
        EXPECT_EQ(core()->strings().internStringLatin1(("live" + std::to_string(i)).c_str()), m_roots[i]);
}

TEST_P(InternLoadTest, TombstoneOnlyRebuildKeepsTheCapacity)
{
    const StringTable& table = core()->strings().stringTable();
    fillTo(400);
    // Tops up live entries and tombstones to 819 together. With 400 live and no tombstones yet,
    // that is 419 dead strings. The last of them reaches the limit without a further lookup, so
    // the rebuild is still to come.
    addDead(819 - table.count() - table.deleted());
    ASSERT_EQ(table.count(), 400) << "dead strings were not purged";
    ASSERT_EQ(table.count() + table.deleted(), 819);
    // This lookup finds the load at its limit and rebuilds. With only 400 live entries the table
    // keeps 1024 slots and merely drops the tombstones.
    core()->strings().internStringLatin1("live1");
    EXPECT_EQ(table.capacity(), 1024);
    EXPECT_EQ(table.deleted(), 0);
    EXPECT_EQ(table.count(), 400);
    for (int i = 0; i < m_held; ++i)
        EXPECT_EQ(core()->strings().internStringLatin1(("live" + std::to_string(i)).c_str()), m_roots[i]);
}

TEST_P(InternLoadTest, CollectedStringLeavesATombstoneAndComesBackNew)
{
    const StringTable& table = core()->strings().stringTable();
    fillTo(200);
    int32_t before = table.deleted();
    addDead(1);
    EXPECT_EQ(table.deleted(), before + 1);
    String* again = core()->strings().internStringLatin1("dead0");
    EXPECT_TRUE(again->isInterned());
    // The count of tombstones is back where it was, so the new string took over the slot that the
    // collected one had left.
    EXPECT_EQ(table.deleted(), before);
    EXPECT_EQ(core()->strings().internStringLatin1("dead0"), again);
}

QX_CORE_TEST_MODES(InternTest);
// Exact table states: collections only where the test asks for them.
INSTANTIATE_TEST_SUITE_P(Incremental, InternLoadTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
