// A randomised mutator keeps a graph of collected nodes while incremental
// marking runs, storing into black objects through the barrier. At the end
// of every cycle the test's own reachability walk checks the collector.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <random>

namespace KKgc::test {

namespace {

constexpr uint32_t kRootSlots = 64;

class Mutator final : public GCCallback {
public:
    Mutator(GC* gc, uint32_t seed)
        : GCCallback(gc)
        , m_gc(gc)
        , m_random(seed)
        , m_rootRange(gc, m_roots, sizeof(m_roots))
    {
    }

    // Grows the graph to about 'count' nodes: each new node hangs off a
    // reachable one (or a root) and points at up to three reachable nodes.
    __attribute__((noinline)) void build(uint32_t count)
    {
        for (uint32_t i = 0; i < kRootSlots; ++i)
            m_roots[i] = newNode(m_gc, m_nextId++);
        while (m_nextId < count)
            attachNewNode();
    }

    // One random change: a new node, a rewired edge or a dropped edge.
    __attribute__((noinline)) void step()
    {
        uint32_t action = m_random() % 100;
        if (action < 45) {
            attachNewNode();
        } else if (action < 90) {
            Node* from = randomReachable();
            store(from, int(m_random() % Node::kChildren), randomReachable());
        } else if (action < 97) {
            Node* from = randomReachable();
            store(from, int(m_random() % Node::kChildren), nullptr);
        } else {
            m_roots[m_random() % kRootSlots] = randomReachable();
        }
    }

    // Postsweep: the collector has just finished a cycle.
    void postsweep() override { checkCycle(); }

    // Every node reachable from the roots, by id.
    std::vector<uint8_t> reachable() const
    {
        std::vector<uint8_t> seen(m_nextId, 0);
        std::vector<const Node*> work;
        for (uint32_t i = 0; i < kRootSlots; ++i) {
            if (m_roots[i] && !seen[m_roots[i]->id]) {
                seen[m_roots[i]->id] = 1;
                work.push_back(m_roots[i]);
            }
        }
        while (!work.empty()) {
            const Node* n = work.back();
            work.pop_back();
            for (const Node* c : n->child) {
                if (c && !seen[c->id]) {
                    seen[c->id] = 1;
                    work.push_back(c);
                }
            }
        }
        return seen;
    }

    void checkCycle()
    {
        ++m_cycles;
        std::vector<uint8_t> live = reachable();
        uint32_t liveCount = 0;
        for (uint32_t id = 0; id < m_nextId; ++id) {
            liveCount += live[id];
            if (live[id] && m_log.finalized(id))
                ++m_reachableFinalized;
            if (m_log.times(id) > 1)
                ++m_finalizedTwice;
        }
        // Unreachable nodes cannot come back, so the previous cycle's
        // survivors among them (floating garbage of an incremental mark)
        // must be gone now, except what a stale stack word retains.
        uint32_t retained = 0;
        for (uint32_t id : m_unreachableSurvivors)
            retained += !m_log.finalized(id);
        m_maxRetained = std::max(m_maxRetained, retained);
        m_unreachableSurvivors.clear();
        for (uint32_t id = 0; id < m_nextId; ++id) {
            if (!live[id] && !m_log.finalized(id))
                m_unreachableSurvivors.push_back(id);
        }
        m_lastLiveCount = liveCount;
    }

    uint32_t cycles() const { return m_cycles; }
    uint32_t reachableFinalized() const { return m_reachableFinalized; }
    uint32_t finalizedTwice() const { return m_finalizedTwice; }
    uint32_t maxRetained() const { return m_maxRetained; }
    uint32_t lastLiveCount() const { return m_lastLiveCount; }
    uint32_t blackStores() const { return m_blackStores; }
    uint32_t nodeCount() const { return m_nextId; }
    const FinalizationLog& log() const { return m_log; }

private:
    void attachNewNode()
    {
        Node* node = newNode(m_gc, m_nextId++);
        uint32_t edges = m_random() % 4;
        for (uint32_t e = 0; e < edges; ++e)
            store(node, int(e), randomReachable());
        Node* parent = randomReachable();
        store(parent, int(m_random() % Node::kChildren), node);
    }

    void store(Node* container, int slot, Node* value)
    {
        if (m_gc->isMarking() && (*markByteOf(container) & MarkBits::kColourMask) == MarkBits::kMarked)
            ++m_blackStores;
        container->set(m_gc, slot, value);
    }

    // A random walk from a root: always a reachable node.
    Node* randomReachable()
    {
        Node* n = nullptr;
        while (!n)
            n = m_roots[m_random() % kRootSlots];
        uint32_t depth = m_random() % 12;
        for (uint32_t d = 0; d < depth; ++d) {
            Node* c = n->child[m_random() % Node::kChildren];
            if (!c)
                break;
            n = c;
        }
        return n;
    }

    GC* m_gc;
    std::mt19937 m_random;
    FinalizationLog m_log;
    Node* m_roots[kRootSlots] = {};
    GCRoot m_rootRange;   // scanned at the start of each mark and again at its end
    uint32_t m_nextId = 0;
    uint32_t m_cycles = 0;
    uint32_t m_reachableFinalized = 0;
    uint32_t m_finalizedTwice = 0;
    uint32_t m_maxRetained = 0;
    uint32_t m_lastLiveCount = 0;
    uint32_t m_blackStores = 0;
    std::vector<uint32_t> m_unreachableSurvivors;
};

struct MutatorCase {
    const char* name;
    uint32_t mode;
    uint32_t nodes;
    uint32_t steps;
    uint32_t minimumCycles;
};

__attribute__((noinline)) void runSteps(Mutator& mutator, uint32_t steps)
{
    for (uint32_t i = 0; i < steps; ++i)
        mutator.step();
}

void runMutator(const MutatorCase& c)
{
    GCConfig config;
    config.mode = c.mode;
    config.incrementalValidation = true;   // 1 ms increments: many of them per cycle
    GCHeapConfig heapConfig = collectorHeapConfig();
    for (double& factor : heapConfig.loadFactors)
        factor = 1.25;                     // short cycles
    TestCollector gc(config, heapConfig);
    Mutator mutator(gc.get(), 12345);
    mutator.build(c.nodes);
    // The increments are timed, so how many steps a cycle takes follows the
    // machine's speed: the run goes on, a batch of steps at a time, until
    // the cycles it asks for are done (at most eight batches).
    for (uint32_t batch = 0; batch < 8 && (batch == 0 || mutator.cycles() < c.minimumCycles); ++batch)
        runSteps(mutator, c.steps);
    clearStackBelow();

    EXPECT_GE(mutator.cycles(), c.minimumCycles) << c.name;
    EXPECT_EQ(mutator.reachableFinalized(), 0u) << c.name;
    EXPECT_EQ(mutator.finalizedTwice(), 0u) << c.name;
    // At most a few nodes held by stale words on the native stack.
    EXPECT_LE(mutator.maxRetained(), 16u) << c.name;
    EXPECT_GT(mutator.lastLiveCount(), c.nodes / 4) << c.name;
    if (c.mode == GCConfig::kModeIncremental) {
        EXPECT_GE(gc->markIncrements(), mutator.cycles()) << c.name;
        EXPECT_GT(mutator.blackStores(), 1000u) << c.name;
    }

    // Without a stack scan the result is exact: every unreachable node and
    // only those have been finalized, each once. (The first collection
    // finishes the cycle in progress, whose floating garbage survives it.)
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    std::vector<uint8_t> live = mutator.reachable();
    uint32_t wrong = 0;
    for (uint32_t id = 0; id < mutator.nodeCount(); ++id)
        wrong += (live[id] != 0) == mutator.log().finalized(id) || mutator.log().times(id) > 1;
    EXPECT_EQ(wrong, 0u) << c.name;
}

} // namespace

TEST(Mutator, IncrementalMarkKeepsExactlyTheReachableGraph)
{
    runMutator({ "incremental", GCConfig::kModeIncremental, 100000, 300000, 4 });
}

TEST(Mutator, GreedyModeCollectsOnEveryAllocation)
{
    runMutator({ "greedy", GCConfig::kModeGreedy, 2000, 600, 100 });
}

} // namespace KKgc::test
