// The guarded lists: growth and shrink, per-kind stores and removals, trace
// slicing, and the size limits.

#include "tests/gc/rc/RCTestSupport.h"

#include "base/vmpi/VMPILog.h"
#include "gc/containers/DataList.h"
#include "gc/containers/GCList.h"
#include "gc/containers/HeapSortedMap.h"
#include "gc/containers/RCList.h"
#include "gc/containers/WeakRefList.h"
#include "gc/collector/ZeroCountTable.h"

#include <gtest/gtest.h>

#include <string>

namespace KKgc::test {
namespace {

// A capacity request of 0 still yields a block with four slots, so the first four adds leave the
// block where it is. The fifth add needs 5 slots, asks for 5 + 5 / 4 = 6, and moves the items to a
// new block.
TEST(GCList, StartsWithRoomForFourAndGrowsByAQuarter)
{
    TestCollector gc;
    GCList<Node> list(gc.get(), 0);
    EXPECT_EQ(list.capacity(), 4u);
    // Held so that the checks can tell growth in place from a move: data() returns the current
    // block, and a changed pointer is the only sign that the items were copied elsewhere.
    auto* firstBlock = list.data();
    for (uint32_t i = 0; i < 4; ++i)
        list.add(newNode(gc.get(), i));
    EXPECT_EQ(list.data(), firstBlock);
    list.add(newNode(gc.get(), 4));
    EXPECT_NE(list.data(), firstBlock);
    EXPECT_EQ(list.capacity(), 6u);   // 5 + 5 / 4; 16 + 6 * 8 bytes is a size class
    EXPECT_EQ(list.length(), 5u);
    EXPECT_EQ(list.get(4)->id, 4u);
    EXPECT_EQ(firstBlock->m_guard, listCookie());   // the old block reads as empty
}

// Writing index 5 of an empty list makes the length 5 + 1 = 6, which also crosses the initial
// capacity of 4. The skipped slots 0 to 4 must read as null, since get() would otherwise hand out
// leftover memory as a Node pointer.
TEST(GCList, SetPastTheEndExtendsWithNulls)
{
    TestCollector gc;
    GCList<Node> list(gc.get(), 0);
    Node* node = newNode(gc.get(), 1);
    list.set(5, node);
    EXPECT_EQ(list.length(), 6u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.get(i), nullptr);
    EXPECT_EQ(list.get(5), node);
    EXPECT_EQ(list.lastIndexOf(node), 5);
}

TEST(GCList, InsertRemoveAndSearch)
{
    TestCollector gc;
    Node* a = newNode(gc.get(), 1);
    Node* b = newNode(gc.get(), 2);
    Node* c = newNode(gc.get(), 3);
    Node* initial[] = { a, b };
    GCList<Node> list(gc.get(), 2, initial);
    // The third argument is a repeat count: two copies of c go in at index 1 and b shifts from 1
    // to 3. The duplicate is what lets indexOf and lastIndexOf give different answers, 1 and 2.
    list.insert(1, c, 2);   // a c c b
    ASSERT_EQ(list.length(), 4u);
    EXPECT_EQ(list.get(0), a);
    EXPECT_EQ(list.get(2), c);
    EXPECT_EQ(list.get(3), b);
    EXPECT_EQ(list.indexOf(c), 1);
    EXPECT_EQ(list.lastIndexOf(c), 2);
    EXPECT_EQ(list.lastIndexOf(a), 0);
    // The node is new and was never added, so the search has to compare by identity and report -1
    // for a miss.
    EXPECT_EQ(list.lastIndexOf(newNode(gc.get(), 9)), -1);
    EXPECT_EQ(list.removeAt(1), c);   // a c b
    EXPECT_EQ(list.get(1), c);
    // After the removal the length is 3, so index 3 lies past the end and the check has to read
    // the block's raw storage through items().
    EXPECT_EQ(list.data()->items()[3], nullptr);   // the vacated slot is cleared
    EXPECT_EQ(list.last(), b);
    list.insert(99, a);   // past the end appends
    EXPECT_EQ(list.last(), a);
}

// Three ways of emptying a list differ in what happens to the block. removeLast keeps it even at
// length 0, clear keeps a block of the minimum capacity but swaps a larger one for a four-slot
// block, and destroy leaves the list without a block.
TEST(GCList, RemoveLastKeepsTheBlockAndClearShrinksOnlyLargeBlocks)
{
    TestCollector gc;
    GCList<Node> one(gc.get(), 0);
    one.add(newNode(gc.get(), 1));
    auto* block = one.data();
    EXPECT_EQ(one.removeLast()->id, 1u);
    EXPECT_EQ(one.length(), 0u);
    EXPECT_FALSE(one.isUnallocated());
    EXPECT_EQ(one.data(), block);
    one.add(newNode(gc.get(), 2));
    one.clear();
    EXPECT_EQ(one.data(), block);   // capacity 4: kept

    GCList<Node> big(gc.get(), 40);
    for (uint32_t i = 0; i < 40; ++i)
        big.add(newNode(gc.get(), i));
    auto* bigBlock = big.data();
    big.clear();
    EXPECT_NE(big.data(), bigBlock);
    EXPECT_EQ(big.capacity(), 4u);
    EXPECT_EQ(big.data()->blockSize(), 48u);   // 16 + 4 * 8
    big.destroy();
    EXPECT_TRUE(big.isUnallocated());
}

TEST(GCList, KeepsItsItemsAliveAcrossCollections)
{
    // Declared before the collector so that it is destroyed after it; nodes finalized while the
    // collector shuts down still have a log to write to.
    FinalizationLog log;
    TestCollector gc;
    // The list object itself lives in root memory, so the collector finds its block from there and
    // not from this function's stack.
    auto* list = new (gc->allocRootMemory(sizeof(GCList<Node>))) GCList<Node>(gc.get(), 0);
    // Building inside runHidden keeps stray node pointers off the visible stack. Without that, a
    // stack scan could keep the nodes alive and the test would pass even if the list did not trace
    // them.
    runHidden([&] {
        for (uint32_t i = 0; i < 100; ++i)
            list->add(newNode(gc.get(), i));
        return uintptr_t(0);
    });
    gc->collect();
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_FALSE(log.finalized(i)) << i;
    EXPECT_EQ(list->get(99)->id, 99u);
    // Placement new pairs with an explicit destructor call, and the call has to come before the
    // root memory is given back.
    list->~GCList<Node>();
    gc->freeRootMemory(list);
}

// Each gcTrace call handles the 500 items starting at cursor * 500 and returns whether more
// remain. For 1000 items, cursor 0 covers 0 to 499 and returns true, and cursor 1 covers 500 to
// 999 and returns false. One item more, 1001, needs a third call.
TEST(TracedListData, TracesInSlicesOf500)
{
    TestCollector gc;
    struct Case {
        uint32_t length;
        std::vector<bool> moreAfter;   // result of the call with cursor 0, 1, ...
    };
    const Case kCases[] = { { 1000, { true, false } }, { 500, { false } }, { 0, { false } }, { 1001, { true, true, false } } };
    for (const Case& c : kCases) {
        GCList<Node> list(gc.get(), c.length);
        for (uint32_t i = 0; i < c.length; ++i)
            list.add(newNode(gc.get(), i));
        // Starts a mark so that the direct gcTrace calls below have an effect on the mark bits;
        // the assertion after it stops the case if no mark is running.
        gc->collectionWork();
        ASSERT_TRUE(gc->isMarking());
        for (size_t cursor = 0; cursor < c.moreAfter.size(); ++cursor) {
            EXPECT_EQ(list.data()->gcTrace(gc.get(), cursor), c.moreAfter[cursor]) << c.length << " cursor " << cursor;
            // Exactly the slice's items are marked.
            if (c.length > (cursor + 1) * 500) {
                // Looks at the first item of the next slice, which must still be uncoloured. The
                // length test above keeps get() in range: with 1000 items and cursor 1 the index
                // would be 1000, so the check is skipped.
                EXPECT_EQ(*markByteOf(list.get(uint32_t((cursor + 1) * 500))) & MarkBits::kColourMask, 0);
            }
            if (c.length > cursor * 500) {
                // The first item of the slice just traced must have a colour. An empty list has no
                // such item and skips the check.
                EXPECT_NE(*markByteOf(list.get(uint32_t(cursor * 500))) & MarkBits::kColourMask, 0);
            }
        }
        // A cursor well past the last slice must report that nothing is left. For 1000 items the
        // cursor is 2 + 3 = 5, a start index of 2500.
        EXPECT_FALSE(list.data()->gcTrace(gc.get(), c.moreAfter.size() + 3));
        // Completes the collection begun for this length before the next case builds its own list.
        gc->collect();
    }
}

// Every slot that holds an object accounts for one reference, so an object stored twice has a
// count of 2. Reaching zero puts the object in the zero count table; it stays readable here, and
// root memory keeps pointers to all three objects for the final checks.
TEST(RCList, CountsEveryItemAndReleasesThemAll)
{
    TestCollector gc;
    auto** root = static_cast<Counted**>(gc->allocRootMemory(3 * sizeof(void*)));
    for (uint32_t i = 0; i < 3; ++i)
        root[i] = newCounted(gc.get(), i);
    {
        RCList<Counted> list(gc.get(), 0);
        list.add(root[0]);
        list.add(root[1]);
        list.add(root[1]);
        EXPECT_EQ(root[1]->refCount(), 2u);
        EXPECT_FALSE(root[0]->isInZeroCountTable());
        // Overwriting a slot releases the old item and counts the new one. root[0] was held once,
        // so it drops to zero and enters the table.
        list.set(0, root[2]);
        EXPECT_EQ(root[0]->refCount(), 0u);
        EXPECT_TRUE(root[0]->isInZeroCountTable());
        EXPECT_EQ(root[2]->refCount(), 1u);
        // The list goes from 2 1 1 to 2 1 (by id): one of the two references to root[1] is
        // released and the other copy is now at index 1.
        EXPECT_EQ(list.removeAt(1), root[1]);
        EXPECT_EQ(root[1]->refCount(), 1u);
        EXPECT_EQ(list.indexOf(root[1]), 1);
        // The list is now 0 0 2 1. Its destructor at the end of the scope must release root[0]
        // twice for the count to return to zero.
        list.insert(0, root[0], 2);
        EXPECT_EQ(root[0]->refCount(), 2u);
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(root[i]->refCount(), 0u) << i;
    gc->freeRootMemory(root);
}

// The entries are node 1, node 3, null and node 2. The root array holds nodes 1 and 2, while node
// 3 is referenced by the weak list alone and must die in the collection.
TEST(WeakRefList, RemoveCollectedCompactsAwayDeadAndNullEntries)
{
    FinalizationLog log;
    TestCollector gc;
    auto** root = static_cast<Node**>(gc->allocRootMemory(2 * sizeof(void*)));
    root[0] = newNode(gc.get(), 1);
    root[1] = newNode(gc.get(), 2);
    auto* list = new (gc->allocRootMemory(sizeof(WeakRefList<Node>))) WeakRefList<Node>(gc.get(), 0);
    list->add(root[0]);
    runHidden([&] {
        list->add(newNode(gc.get(), 3));
        return uintptr_t(0);
    });
    list->add(nullptr);
    list->add(root[1]);
    gc->collect();
    ASSERT_TRUE(log.finalized(3));
    EXPECT_FALSE(log.finalized(1));
    // A dead entry turns to null in place and the others keep their positions, so root[1] is still
    // at index 3 until removeCollected runs.
    EXPECT_EQ(list->get(1), nullptr);
    EXPECT_EQ(list->indexOf(root[1]), 3);
    // Counts both the entry that died and the null that was added on purpose, then closes the gaps
    // with the survivors in their old order.
    EXPECT_EQ(list->removeCollected(), 2u);
    ASSERT_EQ(list->length(), 2u);
    EXPECT_EQ(list->get(0), root[0]);
    EXPECT_EQ(list->get(1), root[1]);
    WeakRefList<Node> copy(gc.get(), 0);
    copy.addAll(*list);
    EXPECT_EQ(copy.get(1), root[1]);
    EXPECT_EQ(copy.removeAt(0), root[0]);
    list->~WeakRefList<Node>();
    gc->freeRootMemory(list);
    gc->freeRootMemory(root);
}

TEST(DataList, SpliceReverseAndLengths)
{
    TestCollector gc;
    const int32_t initial[] = { 1, 2, 3, 4, 5 };
    DataList<int32_t> list(gc.get(), 5, initial);
    auto contents = [&] {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < list.length(); ++i)
            out.push_back(list.get(i));
        return out;
    };
    const int32_t inserted[] = { 7, 8, 9 };
    // The arguments are position, insert count, delete count and source: at index 1 the value 2
    // goes out and 7 8 9 come in.
    list.splice(1, 3, 1, inserted);   // 1 7 8 9 3 4 5
    EXPECT_EQ(contents(), (std::vector<int32_t> { 1, 7, 8, 9, 3, 4, 5 }));
    // With a null source the inserted slots are zero-filled, so 1 7 8 9 is replaced by a single 0.
    list.splice(0, 1, 4, nullptr);    // 0 3 4 5
    EXPECT_EQ(contents(), (std::vector<int32_t> { 0, 3, 4, 5 }));
    // Source and target are the same list: two items from index 1, the values 3 and 4, are
    // appended at index 4. They must be read correctly even if the insertion moves the block.
    list.spliceList(4, 2, 0, list, 1);   // 0 3 4 5 3 4
    EXPECT_EQ(contents(), (std::vector<int32_t> { 0, 3, 4, 5, 3, 4 }));
    list.reverse();
    EXPECT_EQ(contents(), (std::vector<int32_t> { 4, 3, 5, 4, 3, 0 }));
    list.setLength(2);
    // Growing again must expose zeros and not the 5 and 4 that were cut off by the shorter length.
    list.setLength(4);
    EXPECT_EQ(contents(), (std::vector<int32_t> { 4, 3, 0, 0 }));
    list.setCapacity(100);
    EXPECT_GE(list.capacity(), 100u);
    // A capacity below the length must not drop items; the four values stay. The capacity then
    // equals what the block can hold after 4 bytes of header, at 4 bytes per item.
    list.setCapacity(1);
    EXPECT_EQ(list.length(), 4u);
    EXPECT_EQ(list.capacity(), (list.blockSize() - 4) / 4);
    EXPECT_EQ(list.removeAt(0), 4);
    EXPECT_EQ(list.removeLast(), 0);
    EXPECT_EQ(list.last(), 0);
    EXPECT_EQ(list.indexOf(3), 0);
}

TEST(DataList, DoublesAndUnmanagedPointers)
{
    TestCollector gc;
    DataList<double> doubles(gc.get(), 0);
    for (int i = 0; i < 10; ++i)
        doubles.add(i * 0.5);
    EXPECT_EQ(doubles.get(9), 4.5);
    EXPECT_GE(doubles.capacity(), 11u);   // the growth at 9 asks for 9 + 9 / 4
    // Constructed with a null collector: the pointers here are plain stack addresses, not
    // collected objects.
    UnmanagedPointerList pointers(nullptr, 0);
    int a = 0, b = 0;
    pointers.add(&a);
    pointers.add(&b);
    EXPECT_EQ(pointers.indexOf(&b), 1);
    pointers.clear();
    EXPECT_EQ(pointers.length(), 0u);
}

TEST(HeapSortedMap, KeepsKeysSorted)
{
    TestCollector gc;
    HeapSortedMap<Node> map(gc.get());
    const int32_t keys[] = { 5, -3, 12, 0, 7 };
    // The id is the key plus 10, which keeps it non-negative for key -3 and lets a value be
    // matched to its key: 7 gives 17, 12 gives 22.
    for (int32_t k : keys)
        map.put(k, newNode(gc.get(), uint32_t(k + 10)));
    ASSERT_EQ(map.length(), 5u);
    EXPECT_EQ(map.keyAt(0), -3);
    EXPECT_EQ(map.keyAt(4), 12);
    EXPECT_EQ(map.get(7)->id, 17u);
    EXPECT_EQ(map.get(8), nullptr);
    Node* replacement = newNode(gc.get(), 99);
    // Putting an existing key replaces its value, so the length stays 5 and the later remove
    // returns the replacement.
    map.put(7, replacement);
    EXPECT_EQ(map.length(), 5u);
    EXPECT_EQ(map.remove(7), replacement);
    EXPECT_FALSE(map.contains(7));
    // Removing key 7 from -3 0 5 7 12 moves key 12 from index 4 to 3.
    EXPECT_EQ(map.valueAt(3)->id, 22u);
}

// At namespace scope because the log callback is a plain function pointer, and a lambda with
// captures does not convert to one.
std::string s_log;

TEST(GuardedLists, TooLargeListsEndInTheTooLargeAbort)
{
    struct Case {
        const char* name;
        void (*make)(GC*);
    };
    // The first three requests overflow a 32-bit byte count: 0x20000000 doubles of 8 bytes are
    // 0x100000000 bytes, which would wrap to 0. The last two reach 0x8000000 items through growth
    // instead, since setting index 0x7ffffff needs one slot more than that.
    const Case kCases[] = {
        { "doubles", [](GC* gc) { DataList<double> list(gc, 0x20000000); } },
        { "ints", [](GC* gc) { DataList<int32_t> list(gc, 0x40000000); } },
        { "traced", [](GC* gc) { GCList<Node> list(gc, 0x40000000); } },
        { "insert past the limit", [](GC* gc) { DataList<int32_t> list(gc, 0); list.insert(0, 1, 0x8000000); } },
        { "set past the limit", [](GC* gc) { GCList<Node> list(gc, 0); list.set(0x7ffffff, nullptr); } },
    };
    VMPI_setLogCallback([](const char* text) { s_log += text; });
    for (const Case& c : kCases) {
        s_log.clear();
        GCHeap::init(collectorHeapConfig());
        {
            HeapEnterFrame frame;
            // Declared outside the callback because the abort leaves it early; the collector is
            // then deleted while the frame is still live.
            GC* gc = nullptr;
            EXPECT_FALSE(frame.run([&] {
                gc = new GC(GCHeap::instance());
                GCAutoEnter enter(gc);
                c.make(gc);
            })) << c.name;
            delete gc;
        }
        // rfind with position 0 is a prefix test, so further log lines after the message are
        // allowed.
        EXPECT_EQ(s_log.rfind("Implementation limit exceeded: attempting to allocate too-large object\n", 0), 0u) << c.name << ": " << s_log;
        // The heap may already be gone once an aborted frame has been left, so it is destroyed
        // only if an instance remains.
        if (GCHeap::instance())
            GCHeap::destroy();
    }
    VMPI_setLogCallback(nullptr);
}

} // namespace
} // namespace KKgc::test

namespace KKgc::test {
namespace {

// Collection work on every allocation, or incremental marks in small
// steps: lists grown, shrunk and rearranged while marks run keep every item
// they hold.
class ListsUnderCollection : public ::testing::TestWithParam<uint32_t> { };

TEST_P(ListsUnderCollection, KeepEveryItemTheyHold)
{
    FinalizationLog log;
    GCConfig config;
    config.mode = GetParam();
    config.budgetFloorPages = 1;   // incremental: many short marks
    TestCollector gc(config);
    // One root allocation holds all three lists, so a single block of root memory keeps them
    // reachable.
    struct Lists {
        Lists(GC* gc) : traced(gc, 0), counted(gc, 0), weak(gc, 0) { }
        GCList<Node> traced;
        RCList<Counted> counted;
        WeakRefList<Counted> weak;
    };
    auto* lists = new (gc->allocRootMemory(sizeof(Lists))) Lists(gc.get());
    constexpr uint32_t kItems = 1500;
    runHidden([&] {
        for (uint32_t i = 0; i < kItems; ++i) {
            lists->traced.add(newNode(gc.get(), i));
            Counted* counted = newCounted(gc.get(), 10000 + i);
            // Inserting at the front shifts every item already stored, so marks run while items
            // change slots. The newest object ends up at index 0, id 10000 + 1499 = 11499.
            lists->counted.insert(0, counted);
            lists->weak.add(counted);
        }
        // Drops nodes 0 to 99, which is why the survival checks start at 100.
        for (uint32_t i = 0; i < 100; ++i)
            lists->traced.removeAt(0);
        // Increments are timed, so how many cycles the building saw depends
        // on the machine: go on changing the list until two have swept.
        for (uint32_t round = 0; gc->sweeps() < 2 && round < 200000; ++round) {
            lists->traced.add(newNode(gc.get(), 50000 + round));
            lists->traced.removeAt(lists->traced.length() - 1);
        }
        return uintptr_t(0);
    });
    EXPECT_GE(gc->sweeps(), 2u);   // collections ran while the lists changed
    gc->collect();
    // Reaping before the checks gives an object whose count was wrongly lost its chance to be
    // finalized and so be noticed.
    gc->zeroCountTable().reap(true);
    for (uint32_t i = 100; i < kItems; ++i) {
        ASSERT_FALSE(log.finalized(i)) << i;
        ASSERT_FALSE(log.finalized(10000 + i)) << i;
    }
    EXPECT_EQ(lists->traced.get(0)->id, 100u);
    EXPECT_EQ(lists->counted.get(0)->id, 10000 + kItems - 1);
    EXPECT_EQ(lists->weak.get(kItems - 1)->id, 10000 + kItems - 1);
    // Releases the only counted references. The weak list must not keep the objects alive, so all
    // 1500 of its entries are expected to be dead afterwards.
    lists->counted.clear();
    gc->zeroCountTable().reap(false);
    // The stack is left out of the scan so that leftover pointers there cannot keep a released
    // object alive.
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(10000));
    EXPECT_EQ(lists->weak.removeCollected(), kItems);
    lists->~Lists();
    gc->freeRootMemory(lists);
}

INSTANTIATE_TEST_SUITE_P(Modes, ListsUnderCollection, ::testing::Values(GCConfig::kModeGreedy, GCConfig::kModeIncremental));

} // namespace
} // namespace KKgc::test
