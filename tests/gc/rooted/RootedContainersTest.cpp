// The rooted value stack and the handle, owner-link and keyed node lists.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/rooted/HandleList.h"
#include "gc/rooted/NodeLists.h"
#include "gc/rooted/RootedPointerArray.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

TEST(RootedPointerArray, GrowthSteps)
{
    TestCollector gc;
    struct Case {
        uint32_t pushes;
        uint32_t thenReserve;
        uint32_t capacity;
    };
    constexpr Case kCases[] = { { 1, 0, 128 }, { 128, 0, 128 }, { 129, 0, 256 }, { 0, 300, 300 }, { 129, 300, 512 } };
    for (const Case& c : kCases) {
        RootedPointerArray stack(gc.get());
        EXPECT_EQ(stack.capacity(), 0u);
        for (uint32_t i = 0; i < c.pushes; ++i)
            stack.push(i * 8 + 6);
        if (c.thenReserve)
            stack.ensureCapacity(c.thenReserve);
        EXPECT_EQ(stack.capacity(), c.capacity) << c.pushes << "+" << c.thenReserve;
        EXPECT_EQ(stack.count(), c.pushes);
        // The root covers exactly the items; the rest reads as undefined.
        EXPECT_EQ(stack.start(), stack.items());
        EXPECT_EQ(stack.size(), size_t(c.capacity) * sizeof(uintptr_t));
        for (uint32_t i = c.pushes; i < c.capacity; ++i)
            ASSERT_EQ(stack[i], RootedPointerArray::kUndefined) << i;
        for (uint32_t i = 0; i < c.pushes; ++i)
            ASSERT_EQ(stack[i], i * 8 + 6) << i;
    }
}

TEST(RootedPointerArray, ValuesOnTheStackSurviveCollections)
{
    FinalizationLog log;
    TestCollector gc;
    RootedPointerArray stack(gc.get());
    struct Fill {
        __attribute__((noinline)) static void run(GC* gc, RootedPointerArray& stack)
        {
            for (uint32_t i = 0; i < 200; ++i)
                stack.push(reinterpret_cast<uintptr_t>(newNode(gc, i)) | 1);
        }
    };
    Fill::run(gc.get(), stack);
    clearStackBelow();
    gc->collect();
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_FALSE(log.finalized(i)) << i;
    stack.truncate(0);
    std::fill_n(stack.items(), stack.capacity(), RootedPointerArray::kUndefined);
    gc->collect();
    EXPECT_TRUE(log.finalized(0));
}

struct User final : HandleTarget { };

TEST(HandleList, NodesSeeUsersGoWithoutKeepingThemAlive)
{
    auto* a = new User;
    auto* b = new User;
    void* ownerSlots[2] = { &ownerSlots, &ownerSlots };   // fields of the nodes' owners
    HandleList list;
    list.addUnique(a, &ownerSlots[0]);
    list.addUnique(b, &ownerSlots[1]);
    list.addUnique(a, &ownerSlots[0]);   // already there
    int nodes = 0;
    for (HandleListNode* n = list.head(); n; n = n->next)
        ++nodes;
    EXPECT_EQ(nodes, 2);
    HandleRecord* record = a->handle();
    EXPECT_EQ(record->refCount, 2);   // the user's own and the node's
    HandleListNode* nodeOfA = list.head()->next;
    ASSERT_EQ(nodeOfA->get(), a);
    delete a;
    EXPECT_EQ(nodeOfA->get(), nullptr);   // the node stays valid
    EXPECT_EQ(record->refCount, 1);
    list.remove(b);
    EXPECT_EQ(ownerSlots[1], nullptr);
    EXPECT_NE(ownerSlots[0], nullptr);
    EXPECT_EQ(list.head(), nodeOfA);
    list.clear();
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(ownerSlots[0], nullptr);
    delete b;
}

TEST(OwnerLinkList, ClearLeavesEveryBackPointerNull)
{
    void* owners[3] = {};
    OwnerLinkList list;
    for (uintptr_t i = 0; i < 3; ++i)
        list.add(i, &owners[i]);
    for (void* owner : owners)
        EXPECT_NE(owner, nullptr);
    list.clear();
    for (void* owner : owners)
        EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(list.head(), nullptr);
}

TEST(KeyedNodeList, FindsOrAddsAtTheFront)
{
    KeyedNodeList list;
    KeyedNodeList::Node* first = list.findOrAdd(7, 70);
    KeyedNodeList::Node* second = list.findOrAdd(8, 80);
    EXPECT_EQ(list.findOrAdd(7, 99), first);
    EXPECT_EQ(first->value, 70u);
    EXPECT_EQ(list.head(), second);
}

} // namespace
} // namespace KKgc::test
