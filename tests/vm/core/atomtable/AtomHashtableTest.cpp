// Atom hash tables: growth at 80 % of the slots, tombstones and the
// rehash in place, enumeration with integer keys first, the not-enumerable
// mark, and the table's atoms surviving collections.

#include "gc/collector/ZeroCountTable.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/atomtable/AtomTableOwner.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <set>
#include <string>

namespace qorex::test {
namespace {

using TableOwner = AtomTableOwner;

// The table is a member of a collected owner, and m_root, a slot in root memory, is what keeps
// that owner reachable. The table's keys and values are therefore traced through the owner's
// gcTrace.
class AtomHashtableTest : public CoreTest {
protected:
    void SetUp() override
    {
        m_root = static_cast<TableOwner**>(gc()->allocRootMemory(sizeof(TableOwner*)));
        *m_root = new (gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
            TableOwner;
    }
    // The table is destroyed while its owner is still rooted. The owner's destructor calls destroy
    // as well, so destroy has to accept a table that was already destroyed.
    void TearDown() override
    {
        (*m_root)->table.destroy();
        gc()->freeRootMemory(m_root);
        CoreTest::TearDown();
    }
    AtomHashtable& table() { return (*m_root)->table; }
    // Interning gives the same atom for the same text, so a later name("a") matches the key stored
    // by an earlier one and keys can be compared with EXPECT_EQ.
    Atom name(const char* text) { return core()->strings().internStringLatin1(text)->toAtom(); }

    TableOwner** m_root = nullptr;
};

// A slot is two words, key and value, so 8 words are 4 slots. After an add the table looks one
// entry ahead and grows when (used + 1) / slots reaches 4/5, which in whole numbers is (used + 1)
// * 5 >= 2 * words.
TEST_P(AtomHashtableTest, GrowsAtEightyPercentOfTheSlots)
{
    table().initialize(gc(), 8);
    ASSERT_EQ(table().capacityWords(), 8u);
    table().add(name("a"), makeIntegerAtom(1));
    table().add(name("b"), makeIntegerAtom(2));
    EXPECT_EQ(table().capacityWords(), 8u);   // (2 + 1) * 5 = 15 < 16
    table().add(name("c"), makeIntegerAtom(3));
    EXPECT_EQ(table().capacityWords(), 16u);  // (3 + 1) * 5 = 20 >= 16
    EXPECT_EQ(table().get(name("a")), makeIntegerAtom(1));
    EXPECT_EQ(table().get(name("c")), makeIntegerAtom(3));
    EXPECT_EQ(table().get(name("zz")), kUndefinedAtom);
    // False means the key was already there: put replaced its value and took no new slot, so
    // usedSlots stays at 3.
    EXPECT_FALSE(table().put(name("a"), makeIntegerAtom(9)));
    EXPECT_EQ(table().get(name("a")), makeIntegerAtom(9));
    EXPECT_EQ(table().usedSlots(), 3u);
}

// A removed key leaves a mark that still counts as a used slot, so removals bring the next growth
// check nearer. When that check fires and there are marks to drop, the table rehashes at its
// present size instead of doubling.
TEST_P(AtomHashtableTest, TombstonesAreNotReusedAndGrowthRehashesInPlace)
{
    table().initialize(gc(), 64);
    table().add(name("k"), kTrueAtom);
    EXPECT_EQ(table().remove(name("k")), kTrueAtom);
    EXPECT_TRUE(table().hasDeleted());
    EXPECT_FALSE(table().contains(name("k")));
    EXPECT_EQ(table().remove(name("k")), kUndefinedAtom);
    table().add(name("k"), kFalseAtom);
    EXPECT_EQ(table().usedSlots(), 2u);   // the tombstone and the new slot
    // The flag clears when an add triggers the rehash. With 64 words the limit is 128: starting
    // from 2 used slots, the 23rd integer key makes 25, and 26 * 5 = 130 reaches it.
    for (int i = 0; table().hasDeleted(); ++i)
        table().add(makeIntegerAtom(i), makeIntegerAtom(i));
    EXPECT_EQ(table().capacityWords(), 64u);   // rehashed in place
    EXPECT_EQ(table().get(name("k")), kFalseAtom);
    // Without tombstones the next growth doubles.
    for (int i = 0; i < 100 && table().capacityWords() == 64; ++i)
        table().add(makeIntegerAtom(1000 + i), kTrueAtom);
    // The rehash left 24 live entries, so the first add here makes 25 and reaches the same limit,
    // this time with nothing to drop.
    EXPECT_EQ(table().capacityWords(), 128u);
}

// find answers presence and value in one probe: a stored undefined is found,
// a removed or never-stored key is not, and a not-enumerable key still is.
TEST_P(AtomHashtableTest, FindTellsAStoredUndefinedFromAnAbsentKey)
{
    // A marker that no key below is stored with. If it is still there after a miss, find left the
    // output alone.
    Atom value = kNullObjectAtom;
    EXPECT_FALSE(table().find(name("a"), &value));   // no block yet
    table().initialize(gc(), 8, true);
    table().add(name("u"), kUndefinedAtom);
    table().add(name("gone"), kTrueAtom);
    table().remove(name("gone"));
    table().add(name("hidden"), makeIntegerAtom(7));
    table().setPropertyIsEnumerable(name("hidden"), false);
    struct Case {
        const char* key;
        bool found;
        Atom value;
    };
    const Case cases[] = {
        {"u", true, kUndefinedAtom},
        {"gone", false, kNullObjectAtom},
        {"never", false, kNullObjectAtom},
        {"hidden", true, makeIntegerAtom(7)},
    };
    for (const Case& c : cases) {
        // Reset for each case, or a miss would show the value of the hit before it.
        value = kNullObjectAtom;
        EXPECT_EQ(table().find(name(c.key), &value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

// Enumeration is by position: next(0) gives the first one and a result of 0 ends the walk, so real
// positions start at 1. The integer key 7 comes before "x" although it was added after it. A key
// marked not enumerable is skipped by the walk but still answers get.
TEST_P(AtomHashtableTest, IntegerKeysEnumerateFirst)
{
    table().initialize(gc(), 4, true);
    table().add(name("x"), makeIntegerAtom(1));
    table().add(makeIntegerAtom(7), makeIntegerAtom(2));
    table().add(name("hidden"), makeIntegerAtom(3));
    table().setPropertyIsEnumerable(name("hidden"), false);
    EXPECT_EQ(table().get(name("hidden")), makeIntegerAtom(3));
    EXPECT_FALSE(table().propertyIsEnumerable(name("hidden")));
    EXPECT_TRUE(table().propertyIsEnumerable(name("x")));
    std::vector<Atom> keys, values;
    for (int32_t i = table().next(0); i; i = table().next(i)) {
        keys.push_back(table().findKey(i));
        values.push_back(table().getCached(i));
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], makeIntegerAtom(7));
    EXPECT_EQ(keys[1], name("x"));
    EXPECT_EQ(values[1], makeIntegerAtom(1));
    // A position that yields no key gives the null string, and getCached past the end gives
    // undefined; neither raises an error.
    EXPECT_EQ(table().findKey(3), kNullStringAtom);
    EXPECT_EQ(table().getCached(99), kUndefinedAtom);
    table().setPropertyIsEnumerable(name("hidden"), true);
    // Takes an enumeration position, not a key. Position 1 is the integer key 7, so "x" and the
    // again enumerable "hidden" remain, which makes the count 2.
    table().removeAt(1);
    EXPECT_FALSE(table().contains(makeIntegerAtom(7)));
    int count = 0;
    for (int32_t i = table().next(0); i; i = table().next(i))
        ++count;
    EXPECT_EQ(count, 2);
}

TEST_P(AtomHashtableTest, EnumerationVisitsEveryKeyOnce)
{
    // Starting this small makes the 300 adds go through many growths, so a key lost or doubled
    // while rehashing would show up in the walk.
    table().initialize(gc(), 2);
    for (int i = 0; i < 300; ++i)
        table().add(i % 2 ? makeIntegerAtom(i) : name(("n" + std::to_string(i)).c_str()), makeIntegerAtom(i));
    std::set<Atom> seen;
    bool integersDone = false;
    for (int32_t i = table().next(0); i; i = table().next(i)) {
        Atom key = table().findKey(i);
        // Once a string key has been seen, no integer key may follow. The order within each group
        // is left open.
        if (!isIntegerAtom(key))
            integersDone = true;
        else
            EXPECT_FALSE(integersDone);
        EXPECT_TRUE(seen.insert(key).second);
    }
    EXPECT_EQ(seen.size(), 300u);
}

// The keys are new strings and the values have a fraction, so both are heap objects that no
// variable here holds. They live through the collections because the table keeps them.
TEST_P(AtomHashtableTest, ValuesAndKeysSurviveCollections)
{
    table().initialize(gc(), 8);
    for (int i = 0; i < 200; ++i) {
        std::string key = "key" + std::to_string(i);
        table().add(core()->strings().newStringLatin1(key.c_str())->toAtom(), core()->doubleToAtom(i + 0.5));
    }
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 300; ++k)
            core()->strings().newStringLatin1("garbage garbage garbage");
        gc()->collect();
        // Strings whose reference count is zero are reclaimed by this reap as well as by collect,
        // so the table must hold its entries against both.
        gc()->zeroCountTable().reap(true);
    }
    int found = 0;
    for (int32_t i = table().next(0); i; i = table().next(i)) {
        Atom key = table().findKey(i);
        ASSERT_TRUE(isStringAtom(key));
        String* s = atomPointer<String>(key);
        // The length is passed explicitly, so the characters need no terminating zero.
        std::string text(reinterpret_cast<const char*>(s->chars8()), size_t(s->length()));
        // Each value is checked against its own key: "key17" without its first three letters is
        // 17, and 17 + 0.5 is the value stored with it.
        EXPECT_EQ(boxedDoubleValue(table().getCached(i)), std::stod(text.substr(3)) + 0.5);
        ++found;
    }
    EXPECT_EQ(found, 200);
}

QX_CORE_TEST_MODES(AtomHashtableTest);

} // namespace
} // namespace qorex::test
