// The marker's work grows with the live heap, not with the number of mark
// increments: a 4-ary tree built level by level, each level held in a root
// array while the next is made from it, the way a program builds a wide
// structure from an array it keeps. The work is what the collector's
// statistics count: objects marked and words of roots and the stack read.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/policy/GCPolicyManager.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

namespace KKgc::test {

namespace {

struct LevelRoot {
    LevelRoot(GC* gc, size_t count)
        : nodes(static_cast<Node**>(VMPI_alloc(count * sizeof(Node*), base::kAllocZero)))
        , root(gc, nodes, count * sizeof(Node*))
    {
    }
    ~LevelRoot() { VMPI_free(nodes); }
    Node** nodes;
    GCRoot root;
};

uint64_t markingWork(const GCPolicyManager& policy)
{
    return policy.markedObjectsTotal() + policy.rootWordsTotal() + policy.stackWordsTotal();
}

// A cycle's work is about the heap it marks, and the heap grows by about the
// load factor L between two cycles, so where the last cycle falls in the
// build changes the sum: by up to (2L - 1) / L, which stays inside the bound
// of the test up to L = 4/3. Past its budget the mark's steps are a share of
// that budget, so the heap grows by about L between cycles at each factor
// (with whole steps of a fast marker past the budget it grew by far more at
// small heaps, and the sum passed the bound at 1.1, 1.2 and 1.3).
GCHeapConfig frequentCycles(double loadFactor)
{
    GCHeapConfig config = collectorHeapConfig();
    for (double& factor : config.loadFactors)
        factor = loadFactor;
    config.loadFactorCeiling = 1.0;   // and no higher for time spent collecting
    return config;
}

// Builds the tree of 'depth' levels below its top node and collects it once;
// the marking work that took.
uint64_t levelByLevelWork(int depth, double loadFactor)
{
    TestCollector gc(GCConfig(), frequentCycles(loadFactor));
    const GCPolicyManager& policy = gc->policy();
    uint64_t before = markingWork(policy);
    auto* level = new LevelRoot(gc.get(), 1);
    level->nodes[0] = newNode(gc.get(), 0);
    size_t count = 1;
    uint32_t id = 1;
    for (int d = 1; d <= depth; ++d) {
        auto* next = new LevelRoot(gc.get(), count * Node::kChildren);
        for (size_t i = 0; i < count; ++i) {
            Node* parent = level->nodes[i];
            for (int c = 0; c < Node::kChildren; ++c) {
                Node* child = newNode(gc.get(), id++);
                parent->set(gc.get(), c, child);
                next->nodes[i * Node::kChildren + size_t(c)] = child;
            }
        }
        delete level;
        level = next;
        count *= Node::kChildren;
    }
    gc->collect();
    uint64_t work = markingWork(policy) - before;
    delete level;
    return work;
}

} // namespace

// A tree four times as large takes about four times the work (at most
// five): a cycle reads each root word and marks each object a bounded
// number of times, however many increments it takes, at each load factor.
TEST(MarkingWork, GrowsWithTheHeapWhenLevelsAreHeldInRootArrays)
{
    for (double loadFactor : { 1.1, 1.2, 1.25, 1.3 }) {
        uint64_t depth9 = levelByLevelWork(9, loadFactor);
        uint64_t depth10 = levelByLevelWork(10, loadFactor);
        ASSERT_GT(depth9, 0u) << loadFactor;
        EXPECT_LE(depth10, 5 * depth9) << "load factor " << loadFactor << ", depth 9: " << depth9 << ", depth 10: " << depth10;
    }
}

} // namespace KKgc::test
