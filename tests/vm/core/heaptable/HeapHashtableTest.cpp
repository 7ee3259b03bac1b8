// Collected hash tables: the strong holder, and the weak-keyed and
// weak-valued tables after their keys or values have been collected
// (lookups, enumeration, pruning before growth).

#include "gc/collector/ZeroCountTable.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"
#include "vm/core/heaptable/WeakValueHashtable.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/strings/String.h"

#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <functional>
#include <vector>

namespace qorex::test {
namespace {

using KKgc::test::Counted;
using KKgc::test::runHidden;

// Fills a strong, a weak-keyed and a weak-valued table, runs collections and checks what can still
// be found. The three tables hang from one block of root memory, so they survive while the things
// they hold weakly may die. Whatever should live is also put into the strong table; whatever
// should die is created and added inside a hidden call, so that no stray pointer on the stack
// keeps it. The weak tables drop dead entries as they are read, enumerated or about to grow, so
// the order of checks within a test matters.
struct Tables {
    HeapHashtable* strong;   // keeps the live things alive
    WeakKeyHashtable* weakKeys;
    WeakValueHashtable* weakValues;
};

class HeapHashtableTest : public CoreTest {
protected:
    void SetUp() override
    {
        // Root memory is scanned by the collector, so the pointers stored in it keep the tables
        // alive; a plain member of the fixture would not be sure to.
        m_tables = static_cast<Tables*>(gc()->allocRootMemory(sizeof(Tables)));
        m_tables->strong = HeapHashtable::create(gc());
        // The initial 8 words are what the growth test counts on.
        m_tables->weakKeys = WeakKeyHashtable::create(gc(), 8);
        m_tables->weakValues = WeakValueHashtable::create(gc(), 8);
    }
    void TearDown() override
    {
        // Given back before the base class's TearDown, while gc() can still be used.
        gc()->freeRootMemory(m_tables);
        CoreTest::TearDown();
    }
    HeapHashtable& strong() { return *m_tables->strong; }
    WeakKeyHashtable& weakKeys() { return *m_tables->weakKeys; }
    WeakValueHashtable& weakValues() { return *m_tables->weakValues; }

    // Interned, so the same text gives the same atom on each call, and a lookup can simply repeat
    // the name.
    Atom name(const char* text) { return core()->strings().internStringLatin1(text)->toAtom(); }
    // An object held only by the strong table.
    Atom liveObject(uint32_t id)
    {
        // The tag is placed in the pointer's low bits to form an object atom. The id also serves
        // as the key in the strong table, so two live objects in one test need different ids.
        Atom a = reinterpret_cast<Atom>(new (gc()) Counted(id)) | AtomTag::kObject;
        strong().add(makeIntegerAtom(int32_t(id)), a);
        return a;
    }
    // Runs 'use' on a fresh object that nothing else holds, leaving no trace on the stack.
    void withDyingObject(const std::function<void(Atom)>& use)
    {
        runHidden([&] {
            // The object is created inside the hidden call, and the call returns 0, so its address
            // does not come out through the result either.
            use(reinterpret_cast<Atom>(new (gc()) Counted(999)) | AtomTag::kObject);
            return uintptr_t(0);
        });
    }
    void withDyingString(const std::function<void(Atom)>& use)
    {
        runHidden([&] {
            // A fresh string and not an interned one, so that no other holder keeps it alive.
            use(core()->strings().newStringLatin1("a string nobody keeps")->toAtom());
            return uintptr_t(0);
        });
    }
    void collectAll()
    {
        // Two rounds, because an object made while a mark was running survives that cycle. The
        // reap after each collection frees counted objects whose count has dropped to zero.
        for (int round = 0; round < 2; ++round) {
            gc()->collect();
            gc()->zeroCountTable().reap(true);
        }
    }
    std::vector<std::pair<Atom, Atom>> entries(HeapHashtable& t)
    {
        std::vector<std::pair<Atom, Atom>> out;
        // Index 0 both starts the walk and reports its end, so it never names an entry.
        for (int32_t i = t.next(0); i; i = t.next(i))
            out.emplace_back(t.keyAt(i), t.valueAt(i));
        return out;
    }

    Tables* m_tables = nullptr;
};

TEST_P(HeapHashtableTest, StrongTableHoldsItsAtomsThroughCollections)
{
    Atom object = liveObject(1);
    Atom text = core()->strings().newStringLatin1("kept by the table")->toAtom();
    // The string is held as a key and the boxed number as a value, so both sides of a strong entry
    // are tested.
    strong().add(text, core()->doubleToAtom(2.5));
    collectAll();
    EXPECT_FALSE(strong().hasWeakKeys());
    EXPECT_FALSE(strong().hasWeakValues());
    EXPECT_EQ(strong().get(makeIntegerAtom(1)), object);
    EXPECT_EQ(boxedDoubleValue(strong().get(text)), 2.5);
    EXPECT_EQ(strong().bytesUsed(), sizeof(HeapHashtable) + strong().table().bytesUsed());
    // Removing an entry answers the value it held; after that a lookup gives undefined.
    EXPECT_EQ(strong().remove(makeIntegerAtom(1)), object);
    EXPECT_FALSE(strong().contains(makeIntegerAtom(1)));
    EXPECT_EQ(strong().get(makeIntegerAtom(1)), kUndefinedAtom);
}

TEST_P(HeapHashtableTest, CollectedKeysAreNotFoundAndEnumerationSkipsThem)
{
    Atom object = liveObject(1);
    Atom text = core()->strings().newStringLatin1("live key")->toAtom();
    strong().add(makeIntegerAtom(2), text);
    // A fractional number lives in a box on the heap and can be collected like a string, so it
    // needs the strong table too. Small integers sit in the atom itself and cannot die.
    Atom number = core()->doubleToAtom(0.25);
    strong().add(makeIntegerAtom(3), number);

    weakKeys().add(makeIntegerAtom(5), makeIntegerAtom(50));
    weakKeys().add(object, makeIntegerAtom(10));
    weakKeys().add(text, makeIntegerAtom(20));
    weakKeys().add(number, makeIntegerAtom(30));
    withDyingObject([&](Atom a) { weakKeys().add(a, makeIntegerAtom(40)); });
    withDyingString([&](Atom a) { weakKeys().add(a, makeIntegerAtom(60)); });
    collectAll();

    EXPECT_TRUE(weakKeys().hasWeakKeys());
    EXPECT_EQ(weakKeys().get(object), makeIntegerAtom(10));
    EXPECT_TRUE(weakKeys().contains(text));
    EXPECT_EQ(weakKeys().get(makeIntegerAtom(5)), makeIntegerAtom(50));
    // A key never added that has no weak reference is simply absent.
    EXPECT_FALSE(weakKeys().contains(core()->strings().newStringLatin1("never added")->toAtom()));

    // Integers first; the weak keys come back as the atoms that were added.
    auto seen = entries(weakKeys());
    // Six keys were added and two have died.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(makeIntegerAtom(5), makeIntegerAtom(50)));
    std::vector<std::pair<Atom, Atom>> rest(seen.begin() + 1, seen.end());
    std::vector<std::pair<Atom, Atom>> expected {
        { object, makeIntegerAtom(10) }, { text, makeIntegerAtom(20) }, { number, makeIntegerAtom(30) } };
    // The order among the weak keys is not something the test relies on, so both lists are sorted
    // before they are compared.
    std::sort(rest.begin(), rest.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rest, expected);
    // Enumeration dropped the two dead entries.
    EXPECT_TRUE(weakKeys().table().hasDeleted());
    // A second walk over the table, now with its deleted slots, must give the same four entries.
    EXPECT_EQ(entries(weakKeys()).size(), 4u);

    EXPECT_EQ(weakKeys().remove(object), makeIntegerAtom(10));
    EXPECT_FALSE(weakKeys().contains(object));
}

TEST_P(HeapHashtableTest, CollectedValuesReadAsAbsent)
{
    Atom object = liveObject(1);
    weakValues().add(name("live"), object);
    // An integer value has nothing to collect, so it stays without any holder.
    weakValues().add(name("number"), makeIntegerAtom(7));
    withDyingObject([&](Atom a) { weakValues().add(name("dead"), a); });
    withDyingString([&](Atom a) { weakValues().add(name("deadText"), a); });
    collectAll();

    EXPECT_TRUE(weakValues().hasWeakValues());
    EXPECT_EQ(weakValues().get(name("live")), object);
    EXPECT_EQ(weakValues().get(name("number")), makeIntegerAtom(7));
    // This entry is touched only by contains() and "dead" only by get(), so the checks on the
    // inner table below show that either kind of read drops a dead entry.
    EXPECT_FALSE(weakValues().contains(name("deadText")));
    EXPECT_EQ(weakValues().get(name("dead")), kUndefinedAtom);
    // The reads removed the dead entries from the table itself.
    EXPECT_FALSE(weakValues().table().contains(name("dead")));
    EXPECT_FALSE(weakValues().table().contains(name("deadText")));
    // Removal hands back the object that was added, not the weak reference that stands for it.
    EXPECT_EQ(weakValues().remove(name("live")), object);
    EXPECT_EQ(weakValues().get(name("live")), kUndefinedAtom);
}

// 8 words, 4 slots: the third new key would grow the table. With two dead
// entries, growth tombstones them first and rehashes at the same capacity.
TEST_P(HeapHashtableTest, DeadEntriesArePrunedBeforeGrowth)
{
    struct Case {
        const char* what;
        std::function<HeapHashtable&()> table;
        // Puts the dying atom on the weak side of the table: as the key for weak keys, as the
        // value for weak values.
        std::function<void(HeapHashtable&, Atom dying, int i)> addDying;
    };
    std::vector<Case> cases {
        { "weak keys", [&]() -> HeapHashtable& { return weakKeys(); },
          [](HeapHashtable& t, Atom dying, int i) { t.add(dying, makeIntegerAtom(i)); } },
        { "weak values", [&]() -> HeapHashtable& { return weakValues(); },
          [](HeapHashtable& t, Atom dying, int i) { t.add(makeIntegerAtom(i), dying); } },
    };
    Atom object = liveObject(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapHashtable& t = c.table();
        ASSERT_EQ(t.table().capacityWords(), 8u);
        withDyingObject([&](Atom a) { c.addDying(t, a, 100); });
        withDyingString([&](Atom a) { c.addDying(t, a, 101); });
        // Still two after their holders are gone: the slots stay in use until the table looks at
        // them.
        EXPECT_EQ(t.table().usedSlots(), 2u);
        collectAll();
        // The third new key. The two dead entries are dropped first, which leaves only this one
        // and keeps the capacity at 8 words.
        t.add(object, object);
        EXPECT_EQ(t.table().capacityWords(), 8u);
        EXPECT_EQ(t.table().usedSlots(), 1u);
        EXPECT_EQ(t.get(object), object);
        // Live entries alone make the next growths double.
        for (int i = 0; i < 4; ++i)
            t.add(makeIntegerAtom(i), makeIntegerAtom(i));
        // The object and key 0 make two entries; key 1 is the third and nothing is dead, so the
        // table doubles to 16 words, and its 8 slots take the remaining keys.
        EXPECT_EQ(t.table().capacityWords(), 16u);
        EXPECT_EQ(t.get(object), object);
        EXPECT_EQ(t.get(makeIntegerAtom(3)), makeIntegerAtom(3));
    }
}

QX_CORE_TEST_MODES(HeapHashtableTest);

} // namespace
} // namespace qorex::test
