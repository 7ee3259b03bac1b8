// With no memory for further mark-stack segments, marking falls back to
// rescanning the heap and still frees exactly the unreachable objects.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/marking/MarkStack.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <random>

namespace KKgc::test {

namespace {

// A large, exactly traced object with many children, traced in slices.
struct Fan final : GCTraceableObject {
    static constexpr uint32_t kSlice = 700;
    explicit Fan(uint32_t n) : count(n) { }
    bool gcTrace(GC* gc, size_t cursor) override
    {
        uint32_t end = std::min<uint32_t>(count, uint32_t((cursor + 1) * kSlice));
        for (uint32_t i = uint32_t(cursor * kSlice); i < end; ++i)
            gc->markPointer(items[i]);
        return end < count;
    }
    uint32_t count;
    Node* items[1];
};

Fan* newFan(GC* gc, uint32_t count)
{
    void* memory = gc->allocExtra(sizeof(Fan), sizeof(Node*) * (count - 1), kNodeFlags);
    return new (memory) Fan(count);
}

struct Graph {
    std::vector<uint8_t> reachable;
    uint32_t nodes = 0;
};

// Roots: a fan of 5000 nodes with chains under them, a conservatively
// scanned large array, and a plain range root. Every third node is left
// unreachable.
__attribute__((noinline)) Graph build(GC* gc, void** rootSlots)
{
    Graph graph;
    std::mt19937 random(7);
    auto node = [&](bool live) {
        graph.reachable.push_back(live);
        return newNode(gc, graph.nodes++);
    };
    Fan* fan = newFan(gc, 5000);
    rootSlots[0] = fan;
    for (uint32_t i = 0; i < fan->count; ++i) {
        Node* n = node(true);
        GC::writeBarrier(gc, fan, &fan->items[i], n);
        for (int d = 0; d < 3; ++d) {
            Node* c = node(true);
            n->set(gc, int(random() % Node::kChildren), c);
            node(false)->set(gc, 0, c);   // garbage pointing into the live graph
            n = c;
        }
    }
    auto** array = static_cast<Node**>(gc->alloc(3000 * sizeof(Node*), GC::kZero | GC::kContainsPointers));
    rootSlots[1] = array;
    for (uint32_t i = 0; i < 3000; ++i)
        GC::writeBarrier(gc, array, &array[i], node(true));
    for (uint32_t i = 0; i < 200; ++i)
        node(false);
    return graph;
}

} // namespace

TEST(MarkStackOverflow, CollectionCompletesAndFreesExactlyTheUnreachable)
{
    for (bool failGrowth : { false, true }) {
        TestCollector gc;
        FinalizationLog log;
        void* rootSlots[2] = {};
        GCRoot root(gc.get(), rootSlots, sizeof(rootSlots));
        Graph graph = build(gc.get(), rootSlots);
        gc->setMarkStackGrowthFailsForTesting(failGrowth);
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        uint32_t wrong = 0;
        for (uint32_t id = 0; id < graph.nodes; ++id)
            wrong += (graph.reachable[id] != 0) == log.finalized(id);
        EXPECT_EQ(wrong, 0u) << failGrowth;
        EXPECT_FALSE(gc->markStackOverflowed());
        // And a second cycle frees nothing more.
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        for (uint32_t id = 0; id < graph.nodes; ++id)
            ASSERT_EQ(log.finalized(id), !graph.reachable[id]) << id;
        gc->setMarkStackGrowthFailsForTesting(false);
    }
}

} // namespace KKgc::test
