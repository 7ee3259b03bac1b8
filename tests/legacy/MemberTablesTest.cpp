// The engine's two hash tables: probes by case-insensitive identity, the
// growth rule (12 used of 16 doubles; with 5 deleted the table is rebuilt
// at its size), deleted entries, and the case rules.

#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/MemberIndexTable.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy {
namespace {

// Each slot gets a distinct name, "name0" upwards, and the slot's position is the index the table
// stores and gives back. The names are interned in 'heap', so a lookup can pass the slot's own
// name pointer, and the heap has to outlive the slots.
std::vector<ScriptVariable> namedSlots(ScriptHeap& heap, int count)
{
    std::vector<ScriptVariable> slots(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        slots[size_t(i)].name = heap.intern("name" + std::to_string(i));
    return slots;
}

TEST(MemberIndexTable, GrowthAndDeletedEntries)
{
    struct Case {
        int deleted;
        uint32_t capacityAfter;
    };
    // The rows sit on both sides of the rebuild threshold: 4 deleted entries still double the
    // table, 5 keep it at 16.
    for (const Case c : { Case { 0, 32 }, Case { 4, 32 }, Case { 5, 16 } }) {
        ScriptHeap heap;
        std::vector<ScriptVariable> slots = namedSlots(heap, 13);
        MemberIndexTable table(16);
        for (int i = 0; i < 12; ++i)
            table.add(slots.data(), i, true);
        for (int i = 0; i < c.deleted; ++i)
            EXPECT_TRUE(table.remove(slots.data(), slots[size_t(i)].name, true));
        // Removing entries lowers neither 'used' nor the capacity: a deleted entry keeps its
        // position until a rebuild.
        EXPECT_EQ(table.used(), 12u);
        EXPECT_EQ(table.capacity(), 16u);
        // The thirteenth add finds 12 of 16 used and rebuilds. With 5 deleted, 7 live entries are
        // carried over and the new one makes 8, which is the 13 - 5 checked below.
        table.add(slots.data(), 12, true);
        EXPECT_EQ(table.capacity(), c.capacityAfter) << c.deleted;
        EXPECT_EQ(table.deleted(), 0u);
        EXPECT_EQ(table.used(), uint32_t(13 - c.deleted));
        // Live entries still answer their old slot index after the rebuild, and removed names
        // answer -1.
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(table.find(slots.data(), slots[size_t(i)].name, true), i < c.deleted ? -1 : i) << i;
    }
}

// The last argument of add, find and remove asks for an exact-case match when true. Entries added
// without regard to case can still be looked up either way, because the slot keeps the spelling it
// was given.
TEST(MemberIndexTable, CaseRulesAndRemoval)
{
    ScriptHeap heap;
    std::vector<ScriptVariable> slots(2);
    slots[0].name = heap.intern("foo");
    slots[1].name = heap.intern("Bar");
    // A requested capacity of 3 is rounded up to 4.
    MemberIndexTable table(3);
    EXPECT_EQ(table.capacity(), 4u);
    table.add(slots.data(), 0, false);
    table.add(slots.data(), 1, false);
    EXPECT_EQ(table.find(slots.data(), heap.intern("FOO"), false), 0);
    EXPECT_EQ(table.find(slots.data(), heap.intern("FOO"), true), -1);
    EXPECT_EQ(table.find(slots.data(), heap.intern("bar"), false), 1);
    // Under the exact rule "bar" does not match the stored "Bar", so nothing is removed and the
    // next call still finds the entry to delete.
    EXPECT_FALSE(table.remove(slots.data(), heap.intern("bar"), true));
    EXPECT_TRUE(table.remove(slots.data(), heap.intern("bar"), false));
    EXPECT_EQ(table.find(slots.data(), heap.intern("Bar"), true), -1);
    EXPECT_EQ(table.find(slots.data(), heap.intern("foo"), true), 0);
}

// An insert answers true both for a new key and for a replaced value, so only used() tells the two
// apart.
TEST(HeapScriptNameHashTable, InsertFindRemoveAndGrowth)
{
    ScriptHeap heap;
    HeapScriptNameHashTable table(16);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(table.insert(heap.intern("k" + std::to_string(i)), uintptr_t(i + 100), true));
    // Replacing a value adds no entry; removed keys stay deleted.
    EXPECT_TRUE(table.insert(heap.intern("k3"), 7, true));
    EXPECT_EQ(table.used(), 11u);
    EXPECT_TRUE(table.remove(heap.intern("k0"), true));
    EXPECT_FALSE(table.remove(heap.intern("k0"), true));
    EXPECT_EQ(table.deleted(), 1u);
    uintptr_t value = 0;
    EXPECT_TRUE(table.find(heap.intern("k3"), value, true));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(table.find(heap.intern("k0"), value, true));
    EXPECT_FALSE(table.find(heap.intern("K3"), value, true));
    EXPECT_TRUE(table.find(heap.intern("K3"), value, false));
    EXPECT_EQ(value, 7u);
    // A deleted position is not reused: with the twelfth key 12 of 16 are
    // used, and the next insert doubles the table; every live pair stays.
    EXPECT_TRUE(table.insert(heap.intern("k11"), 111, true));
    EXPECT_EQ(table.used(), 12u);
    EXPECT_EQ(table.capacity(), 16u);
    EXPECT_TRUE(table.insert(heap.intern("k12"), 112, true));
    EXPECT_EQ(table.capacity(), 32u);
    EXPECT_EQ(table.deleted(), 0u);
    int live = 0;
    table.forEach([&](const ScriptString*, uintptr_t) { ++live; });
    // Thirteen different keys went in and k0 came out, which leaves 12. The rebuild dropped the
    // deleted position, so 'used' now equals the live count.
    EXPECT_EQ(live, 12);
    EXPECT_EQ(table.used(), 12u);
    EXPECT_TRUE(table.find(heap.intern("k11"), value, true));
    EXPECT_EQ(value, 111u);
    // A case-insensitive insert of a matching key replaces its value.
    EXPECT_TRUE(table.insert(heap.intern("K11"), 5, false));
    // The exact lookup of "k11" still succeeds, so the replacement changed the value and left the
    // stored key's spelling alone.
    EXPECT_TRUE(table.find(heap.intern("k11"), value, true));
    EXPECT_EQ(value, 5u);
    table.clear();
    EXPECT_FALSE(table.find(heap.intern("k11"), value, true));
    EXPECT_EQ(HeapScriptNameHashTable::kMaxPairs, 536870912u);
}

// Interning makes pointer comparison enough: the same text gives the same string, and spellings
// that differ only in case share one 'caseless' pointer.
TEST(ScriptHeap, NamesCarryTheirIdentityAndInteger)
{
    ScriptHeap heap;
    const ScriptString* upper = heap.intern("FOO");
    const ScriptString* lower = heap.intern("foo");
    EXPECT_EQ(upper->caseless, lower);
    EXPECT_EQ(lower->caseless, lower);
    EXPECT_EQ(heap.intern("FOO"), upper);
    struct Case {
        const char* text;
        bool hasInteger;
        int32_t integer;
    };
    // A leading space is accepted and trailing text is not. 4294967295 is 2^32 - 1, which wraps to
    // -1 in the 32-bit integer.
    for (const Case& c : { Case { "12", true, 12 }, Case { " -3", true, -3 }, Case { "3x", false, 0 },
             Case { "4294967295", true, -1 }, Case { "", false, 0 } }) {
        const ScriptString* name = heap.intern(c.text);
        EXPECT_EQ(name->hasInteger, c.hasInteger) << c.text;
        if (c.hasInteger) {
            EXPECT_EQ(name->integer, c.integer) << c.text;
        }
    }
    EXPECT_EQ(ScriptObject::kMaxSlots, 357913941u);
}

} // namespace
} // namespace legacy
