// The list with stable handles and the skip-list family.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

namespace {

using RtmfpHandleLists = RtmfpHeapTest;
using RtmfpMaps = RtmfpHeapTest;
using RtmfpSkipLists = RtmfpHeapTest;

// An object that counts its references from outside.
struct Item : RtmfpObject {
    // Exercises the handle-based list, the pools and sized lists related to it, and the skip-list
    // sets and maps, watching order, handles and reference counts. Items carry a number that shows
    // where an object ended up, while probes record their own destruction. Containers take
    // references of their own, so the tests release what they made with new and then check what is
    // left. The set test needs two different buffers with one hash, which a helper searches for.
    explicit Item(int v) : value(v) {}
    int value;
};

// Handle 0 stands for the list's ends: next(0) is the first element, and stepping past the last
// gives 0 again, which stops the loop. The cast is unchecked, so the list must hold nothing but
// Item objects.
std::vector<int> values(const RtmfpList& list)
{
    std::vector<int> out;
    for (int32_t h = list.next(0); h > 0; h = list.next(h))
        out.push_back(static_cast<Item*>(list.get(h))->value);
    return out;
}

TEST_F(RtmfpHandleLists, HandlesGrowthAndReuseOrder)
{
    RtmfpList list;
    Item a(1), b(2), c(3), d(4);
    const int32_t ha = list.append(&a);
    const int32_t hb = list.append(&b);
    EXPECT_EQ(list.capacity(), 4) << "two elements fit the inline nodes";
    // Capacity counts more than the elements that fit: a capacity of 4 is used up by two elements,
    // so this append has to grow the array.
    const int32_t hc = list.append(&c);
    EXPECT_EQ(list.capacity(), 16) << "the third grows the array to 16";
    EXPECT_EQ(values(list), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(a.referenceCount(), 2) << "the list retains";
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_EQ(list.next(-1), -1);
    EXPECT_EQ(list.prev(ha), 0);
    EXPECT_EQ(list.next(0), ha);
    EXPECT_EQ(list.prev(0), hc);
    EXPECT_EQ(list.find(&b), hb);
    // Insertion next to an unused handle fails and must not retain d; the count of 1 at the end of
    // the test would show a stray reference.
    EXPECT_EQ(list.insert(&d, 40, true), -1) << "a handle not in use";

    // Freed handles come back after the nodes that were free already, in
    // the order they were freed.
    std::vector<int32_t> handedOut;
    // Three elements and thirteen more make 16, which outgrows the 16-node array and leaves unused
    // nodes behind for the reuse check below.
    for (int i = 0; i < 13; ++i)
        handedOut.push_back(list.append(&d));
    EXPECT_EQ(list.count(), 16);
    // b goes before a, the reverse of their list order, so the reuse order below can only come
    // from the order of freeing.
    ASSERT_EQ(list.remove(hb), 1);
    ASSERT_EQ(list.remove(ha), 1);
    EXPECT_EQ(list.remove(ha), 0);
    EXPECT_EQ(a.referenceCount(), 1) << "remove releases";
    // The array grew past 18 nodes and handed out free ones that were never
    // used: those come first, then hb, then ha.
    int32_t handle = list.append(&a);
    int fresh = 0;
    // The bound of 64 ends the loop if hb is never handed out again.
    for (; handle != hb && fresh < 64; handle = list.append(&a), ++fresh)
        EXPECT_GE(handle, 18) << "a node that was free before the removals";
    EXPECT_EQ(handle, hb);
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(list.append(&b), ha);

    list.clear();
    EXPECT_EQ(list.count(), 0);
    // d was in the list thirteen times; a count of 1 means those references were given back and
    // its own remains.
    EXPECT_EQ(d.referenceCount(), 1);
}

TEST_F(RtmfpHandleLists, MovesRotationAndPools)
{
    RtmfpList list;
    Item items[4] = { Item(1), Item(2), Item(3), Item(4) };
    int32_t h[4];
    // h[i] stays the handle of the item with value i + 1 through the moves below, so h[2] means
    // value 3 wherever it stands.
    for (int i = 0; i < 4; ++i)
        h[i] = list.append(&items[i]);
    EXPECT_EQ(list.moveToFront(h[2]), 1);
    EXPECT_EQ(values(list), (std::vector<int> { 3, 1, 2, 4 }));
    EXPECT_EQ(list.moveToBack(h[2]), 1);
    // Handle 0 is accepted and changes nothing, whereas 99 is not in use and is refused.
    EXPECT_EQ(list.moveToBack(0), 1);
    EXPECT_EQ(list.moveToBack(99), 0);
    EXPECT_EQ(values(list), (std::vector<int> { 1, 2, 4, 3 }));
    // The named node becomes the last one and what followed it comes to the front: 1 2 | 4 3 turns
    // into 4 3 1 2.
    list.rotate(h[1]);
    EXPECT_EQ(values(list), (std::vector<int> { 4, 3, 1, 2 }));
    // The same object may be in a list more than once; value 1 is now at the front and also
    // further back.
    EXPECT_EQ(list.prepend(&items[0]) >= 0, true);
    EXPECT_EQ(values(list).front(), 1);
    RtmfpList copy;
    ASSERT_TRUE(copy.appendAll(list));
    EXPECT_EQ(values(copy), values(list));

    bool gone = false;
    struct Probe : RtmfpObject {
        explicit Probe(bool& g) : gone(g) {}
        ~Probe() override { gone = true; }
        bool& gone;
    };
    {
        RtmfpReleasePool pool;
        pool.append(new Probe(gone));   // the pool takes the reference
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);

    // The callback gives an element's size and the list keeps the sum: 3 + 4 = 7, and 4 once the
    // element of size 3 is removed.
    RtmfpSizedList sized([](const RtmfpObject* o) { return static_cast<const Item*>(o)->value; });
    const int32_t s1 = sized.append(&items[2]);
    sized.append(&items[3]);
    EXPECT_EQ(sized.total(), 7);
    sized.remove(s1);
    EXPECT_EQ(sized.total(), 4);
}

// What a piece of work takes into a pool (a reference it made) and holds
// there (a reference besides one its owner keeps) goes with the pool, in
// the order it came; a null object takes no node.
TEST_F(RtmfpHandleLists, APoolTakesAndHoldsReferencesUntilItGoes)
{
    std::vector<int> gone;
    struct Probe : RtmfpObject {
        Probe(int v, std::vector<int>& g) : value(v), gone(g) {}
        ~Probe() override { gone.push_back(value); }
        int value;
        std::vector<int>& gone;
    };
    auto* kept = new Probe(1, gone);
    {
        RtmfpReleasePool pool;
        // hold adds a reference for the pool, while take uses the one passed in. Both return their
        // argument, so they can wrap an expression.
        EXPECT_EQ(pool.hold(kept), kept);
        EXPECT_EQ(kept->referenceCount(), 2);
        Probe* made = pool.take(new Probe(2, gone));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->referenceCount(), 1) << "the maker's reference is the pool's";
        EXPECT_EQ(pool.hold(static_cast<Probe*>(nullptr)), nullptr);
        EXPECT_EQ(pool.take(static_cast<Probe*>(nullptr)), nullptr);
        // Past the inline nodes, so the pool grows on the way.
        for (int i = 3; i < 9; ++i)
            pool.take(new Probe(i, gone));
        // One held, one taken and six from the loop; the two nulls are not counted.
        EXPECT_EQ(pool.count(), 8);
        EXPECT_TRUE(gone.empty());
    }
    // Object 1 is absent because its owner's reference outlives the pool. It goes at the release
    // below and so comes last.
    EXPECT_EQ(gone, (std::vector<int> { 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(kept->referenceCount(), 1) << "the owner's reference stays";
    kept->release();
    EXPECT_EQ(gone.back(), 1);
}

// Two buffers whose contents differ but whose hashes are equal: among
// 2^18 pseudo-random 8-byte buffers a few hashes repeat.
struct Collision {
    RtmfpBuffer* a;
    RtmfpBuffer* b;
};

// Draws numbers from a xorshift generator with a fixed seed, so each run finds the same pair, and
// remembers the first number seen for a hash. With evenly spread 32-bit hashes, 2^19 draws give
// about 2^38 / 2^33 = 32 matching pairs. The caller owns both buffers and must release them; both
// are null if no pair turned up.
Collision collidingBuffers()
{
    std::unordered_map<uint32_t, uint64_t> seen;
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < (1 << 19); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const uint32_t h = hashBytes(&x, 8);
        // emplace keeps an existing entry, so "at" is then the earlier number with this hash.
        // Comparing the numbers rules out a mere repeat of the same bytes.
        const auto [at, fresh] = seen.emplace(h, x);
        if (!fresh && at->second != x)
            return { new RtmfpBuffer(&at->second, 8), new RtmfpBuffer(&x, 8) };
    }
    return { nullptr, nullptr };
}

TEST_F(RtmfpSkipLists, CollisionsSitSideBySideAndSetsReplace)
{
    auto* comparator = new RtmfpBufferComparator;
    RtmfpSet set(comparator, 7);
    // The set holds its own reference to the comparator, so the maker's can go at once.
    comparator->release();
    const Collision c = collidingBuffers();
    ASSERT_NE(c.a, nullptr) << "no colliding buffers found";
    ASSERT_EQ(c.a->hash(), c.b->hash());
    ASSERT_FALSE(c.a->equals(c.b));
    ASSERT_TRUE(set.insert(c.a));
    ASSERT_TRUE(set.insert(c.b));
    EXPECT_EQ(set.count(), 2);
    // The hash alone cannot tell the two apart, so the lookup has to compare contents as well.
    EXPECT_EQ(set.find(c.b), c.b);
    RtmfpBuffer* sameAsA = new RtmfpBuffer(c.a->data(), c.a->length());
    ASSERT_TRUE(set.insert(sameAsA));
    EXPECT_EQ(set.count(), 2) << "an equal buffer replaces its twin";
    // The lookup passes c.a but gets the stored object, which shows that the twin took its place.
    EXPECT_EQ(set.find(c.a), sameAsA);
    EXPECT_TRUE(set.remove(c.b));
    // Removing one buffer must leave its neighbour with the same hash in place.
    EXPECT_EQ(set.find(c.a), sameAsA);
    for (RtmfpBuffer* b : { c.a, c.b, sameAsA })
        b->release();
}

TEST_F(RtmfpSkipLists, PlainListsKeepEqualsInFrontAndLevelsFall)
{
    auto* identity = new RtmfpNumberComparator;
    // Keys of the items are their values' addresses: a map from numbers.
    struct Numbered : RtmfpObject {
        explicit Numbered(uint64_t n) : n(n) {}
        uint64_t n;
    };
    struct Keyed : RtmfpSkipList {
        using RtmfpSkipList::RtmfpSkipList;
        // The key is the address of the number inside the element, so it is valid only while the
        // element lives.
        const void* keyOf(const RtmfpObject* e) const override { return &static_cast<const Numbered*>(e)->n; }
    } list(identity, false, 3);
    identity->release();
    std::vector<Numbered*> made;
    for (uint64_t i = 0; i < 2000; ++i) {
        // 7919 and 2000 share no factor, so each number from 0 to 1999 comes up once, in scattered
        // order: 0, 1919, 1838 and so on.
        made.push_back(new Numbered((i * 7919) % 2000));
        ASSERT_TRUE(list.insert(made.back()));
    }
    auto* twin = new Numbered(5);
    ASSERT_TRUE(list.insert(twin));
    EXPECT_EQ(list.count(), 2001);
    // The level has to rise here for its fall to 0 at the end to mean anything.
    EXPECT_GT(list.topLevel(), 2);
    uint64_t key = 5;
    EXPECT_EQ(list.find(&key), twin) << "an equal element goes in front of the present one";
    // Ascending walk.
    struct Walk {
        uint64_t last = 0;
        bool ordered = true;
    } walk;
    list.forEach(
        [](RtmfpObject* e, void* w) {
            auto* walk = static_cast<Walk*>(w);
            const uint64_t n = static_cast<Numbered*>(e)->n;
            // Equal neighbours are allowed, since 5 is in the list twice.
            walk->ordered = walk->ordered && n >= walk->last;
            walk->last = n;
            return 1;
        },
        &walk);
    EXPECT_TRUE(walk.ordered);
    // A safe walk that removes each element as it goes visits each once.
    struct Removal {
        RtmfpSkipList* list;
        int visits = 0;
    } removal { &list };
    list.safeForEach(
        [](RtmfpObject* e, void* r) {
            auto* removal = static_cast<Removal*>(r);
            ++removal->visits;
            removal->list->removeIdentical(removal->list->keyOf(e));
            return 1;
        },
        &removal);
    EXPECT_EQ(removal.visits, 2001);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.topLevel(), 0) << "removing everything brings the top level back to 0";
    // The removals dropped the list's references; these are the maker's. The twin is not in the
    // vector and is released on its own.
    for (Numbered* n : made)
        n->release();
    twin->release();
}

TEST_F(RtmfpMaps, ObjectAndIntegerKeys)
{
    auto* identity = new RtmfpIdentityComparator;
    RtmfpMap map(identity);
    identity->release();
    Item key1(1), key2(2), value1(10), value2(20);
    ASSERT_TRUE(map.set(&key1, &value1));
    ASSERT_TRUE(map.set(&key2, &value2));
    EXPECT_EQ(map.value(&key1), &value1);
    ASSERT_TRUE(map.set(&key1, &value2));
    EXPECT_EQ(map.value(&key1), &value2);
    // Setting a present key swaps the value without adding an entry, so the count below stays 2.
    EXPECT_EQ(value1.referenceCount(), 1) << "the replaced entry released its value";
    EXPECT_EQ(map.count(), 2);
    EXPECT_TRUE(map.removeKey(&key2));
    EXPECT_EQ(map.value(&key2), nullptr);

    RtmfpIntMap numbers;
    // Cut to 32 bits this key would be 0, so finding it again shows that the full 64 bits are
    // kept.
    ASSERT_TRUE(numbers.set(uint64_t(1) << 40, &value1));
    // The two-part form with 0 and 7 names the same key as the plain number 7.
    ASSERT_TRUE(numbers.set(0, 7, &value2));
    EXPECT_EQ(numbers.value(7), &value2);
    EXPECT_EQ(numbers.value(uint64_t(1) << 40), &value1);
    EXPECT_FALSE(numbers.containsKey(8));
    EXPECT_TRUE(numbers.removeKey(7));
    EXPECT_EQ(numbers.count(), 1);
}

}
