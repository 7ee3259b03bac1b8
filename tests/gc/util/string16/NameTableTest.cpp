// The player's name table in String16Context: one string per text, the
// case-insensitive identity and integer value of each name, the legacy-mark
// rule, growth and reuse of deleted entries, the small-integer cache, and
// the pre-sweep step that forgets names nothing holds.

#include "tests/gc/util/string16/String16TestSupport.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/util/string16/InternTable16.h"
#include "tests/gc/rc/RCTestSupport.h"

#include <string>
#include <vector>

namespace KKgc::test {
namespace {

using NameTable = String16Test;
INSTANTIATE_STRING16_MODES(NameTable);

// Root slots the collector scans.
struct Roots {
    explicit Roots(GC* collector, int count) : gc(collector)
    {
        slots = static_cast<void**>(gc->allocRootMemory(size_t(count) * sizeof(void*)));
    }
    ~Roots() { gc->freeRootMemory(slots); }
    StringRep16*& string(int i) { return reinterpret_cast<StringRep16*&>(slots[i]); }
    GCWeakRef*& weak(int i) { return reinterpret_cast<GCWeakRef*&>(slots[i]); }
    GC* gc;
    void** slots;
};

TEST_P(NameTable, OneStringPerTextAndTheSharedEmptyName)
{
    StringRep16* foo = context.internUTF8("foo", 6);
    EXPECT_EQ(context.internUTF8("foo", 6), foo);
    const uint16_t units[] = { 'f', 'o', 'o', 'd', 0 };
    EXPECT_EQ(context.internUnits(units, 3, false), foo);   // a count short of the terminator
    EXPECT_NE(context.internUnits(units, 4, false), foo);
    // An existing string's text: the canonical one, or the string itself when new.
    EXPECT_EQ(context.internString16(str("foo")), foo);
    StringRep16* fresh = str("bar");
    EXPECT_EQ(context.internString16(fresh), fresh);
    EXPECT_EQ(context.internUTF8("bar", 10), fresh);
    for (StringRep16* empty : { context.internUTF8(nullptr, 6), context.internUTF8("", 5), context.internUnits(units, 0, false),
             context.internUnits(nullptr, 3, true), context.internString16(StringRep16::create(context, units, 0, false)) })
        EXPECT_EQ(empty, context.empty());
}

TEST_P(NameTable, CaseInsensitiveIdentityIsTheInternedLowerCaseTwin)
{
    StringRep16* mixed = context.internUTF8("OnLoad", 6);
    StringRep16* upper = context.internUTF8("ONLOAD", 6);
    StringRep16* lower = context.internUTF8("onload", 6);
    EXPECT_NE(mixed, upper);
    EXPECT_EQ(mixed->internedLowerCase(), lower);
    EXPECT_EQ(upper->internedLowerCase(), lower);
    EXPECT_EQ(lower->internedLowerCase(), lower);
    // Beyond ASCII the twin is folded per unit and interned too.
    StringRep16* accented = context.internUTF8("\xc3\x89T\xc3\x89", 6);   // ÉTÉ
    StringRep16* folded = context.internUTF8("\xc3\xa9t\xc3\xa9", 6);     // été
    EXPECT_EQ(accented->internedLowerCase(), folded);
    EXPECT_EQ(folded->internedLowerCase(), folded);
    EXPECT_NE(context.internUTF8("onLoad2", 6)->internedLowerCase(), lower);
}

TEST_P(NameTable, DecimalNamesCarryTheirInteger)
{
    struct Case {
        const char* text;
        bool integer;
        int32_t value;
    };
    const Case cases[] = {
        { "12", true, 12 },
        { " \t-7", true, -7 },
        { "+3", true, 3 },
        { "007", true, 7 },
        { "4294967297", true, 1 },   // read with 32-bit wrap-around
        { "12 ", false, 0 },
        { "1.0", false, 0 },
        { "0x1F", false, 0 },
        { "-", false, 0 },
        { "x1", false, 0 },
    };
    for (const Case& c : cases) {
        StringRep16* name = context.internUTF8(c.text, 6);
        EXPECT_EQ(name->hasIntegerValue(), c.integer) << c.text;
        if (c.integer) {
            EXPECT_EQ(name->integerValue(), c.value) << c.text;
        }
    }
    EXPECT_FALSE(context.empty()->hasIntegerValue());
}

TEST_P(NameTable, LegacyMarkSeparatesOnlyTextsBeyondASCII)
{
    EXPECT_EQ(context.internUTF8("abc", 5), context.internUTF8("abc", 6));
    // The unit 0xE9 from the system encoding (version 5) and from UTF-8.
    StringRep16* old = context.internUTF8("\xe9t\xe9", 5);
    StringRep16* modern = context.internUTF8("\xc3\xa9t\xc3\xa9", 6);
    EXPECT_NE(old, modern);
    EXPECT_TRUE(old->legacyEncoding());
    EXPECT_FALSE(modern->legacyEncoding());
    EXPECT_EQ(context.internUTF8("\xe9t\xe9", 4), old);
    EXPECT_EQ(context.internUTF8("\xc3\xa9t\xc3\xa9", 7), modern);
}

TEST_P(NameTable, GrowsByItsLoadRuleAndFindsEveryNameAfter)
{
    Roots roots(gc.get(), 2000);
    const InternTable16& table = context.internTable();
    ASSERT_EQ(table.capacity(), 1024u);
    // Growth when capacity * 4 < (live + deleted) * 5 + 5: at 819 entries.
    int made = 0;
    while (table.capacity() == 1024u) {
        roots.string(made) = context.internUTF8(("name" + std::to_string(made)).c_str(), 6);
        ++made;
    }
    EXPECT_EQ(table.capacity(), 2048u);
    // The insertion that grew the table was its 820th entry.
    EXPECT_EQ(table.liveCount(), 820u);
    for (int i = 0; i < made; ++i)
        EXPECT_EQ(context.internUTF8(("name" + std::to_string(i)).c_str(), 6), roots.string(i)) << i;
}

TEST_P(NameTable, ThePresweepForgetsNamesNothingHoldsAndReusesTheirEntries)
{
    Roots roots(gc.get(), 64);
    runHidden([&] {
        roots.string(0) = context.internUTF8("kept", 6);
        for (int i = 0; i < 20; ++i)
            roots.weak(8 + i) = gc->getWeakRef(context.internUTF8(("gone" + std::to_string(i)).c_str(), 6));
        roots.weak(40) = gc->getWeakRef(context.internInteger(42, false));
        roots.string(1) = context.internInteger(43, false);
        return uintptr_t(0);
    });
    gc->collect();
    gc->collect();
    EXPECT_EQ(context.internUTF8("kept", 6), roots.string(0));
    // Names nothing holds are freed and leave the table. The stack is scanned
    // conservatively, so a stale word may keep one alive: such a name must
    // still be the table's.
    uint32_t survivors = 0;
    for (int i = 0; i < 20; ++i) {
        if (StringRep16* alive = static_cast<StringRep16*>(roots.weak(8 + i)->get())) {
            ++survivors;
            EXPECT_EQ(context.internUTF8(("gone" + std::to_string(i)).c_str(), 6), alive) << i;
        }
    }
    if (roots.weak(40)->peek())
        ++survivors;
    EXPECT_LT(survivors, 10u);
    EXPECT_EQ(context.internTable().liveCount(), 2u + survivors);
    // The freed names' entries are deleted words (in stress mode some were
    // reused while the names were made).
    EXPECT_GE(context.internTable().deletedCount() + survivors, 1u);
    EXPECT_LE(context.internTable().deletedCount() + survivors, 21u);
    if (GetParam() == GCConfig::kModeIncremental) {
        EXPECT_EQ(context.internTable().deletedCount(), 21u - survivors);
    }
    // The cache forgot 42 and still holds 43.
    EXPECT_EQ(context.internInteger(43, false), roots.string(1));
    StringRep16* again = context.internInteger(42, false);
    EXPECT_EQ(context.internUTF8("42", 6), again);
    EXPECT_EQ(again->integerValue(), 42);
    // A new text takes the first deleted entry its probe passes, or an empty one.
    uint32_t deleted = context.internTable().deletedCount();
    uint32_t live = context.internTable().liveCount();
    context.internUTF8("newcomer", 6);
    EXPECT_EQ(context.internTable().liveCount(), live + 1);
    EXPECT_LE(context.internTable().deletedCount(), deleted);
}

TEST_P(NameTable, SmallIntegerCacheMakesEachNameOnceAndGrowsByAQuarter)
{
    EXPECT_EQ(context.integerCacheSize(), 100);
    StringRep16* seven = context.internInteger(7, false);
    EXPECT_EQ(context.internInteger(7, false), seven);
    EXPECT_EQ(context.internUTF8("7", 6), seven);
    EXPECT_EQ(seven->integerValue(), 7);
    // Negative numbers are interned, never cached.
    EXPECT_EQ(context.internInteger(-5, false), context.internUTF8("-5", 6));
    EXPECT_EQ(context.integerCacheSize(), 100);
    // 100 is within 5/4 of the size: the cache grows to 125.
    EXPECT_EQ(context.internInteger(100, false), context.internUTF8("100", 6));
    EXPECT_EQ(context.integerCacheSize(), 125);
    // 200 is beyond 5/4 of 125: interned without growing.
    EXPECT_EQ(context.internInteger(200, false), context.internUTF8("200", 6));
    EXPECT_EQ(context.integerCacheSize(), 125);
    EXPECT_EQ(context.internInteger(INT32_MIN, false), context.internUTF8("-2147483648", 6));
}

} // namespace
} // namespace KKgc::test
