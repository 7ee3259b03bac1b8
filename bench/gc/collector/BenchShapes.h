#pragma once
// The heap shapes scripts make, each built and then churned on a heap of
// BenchHeaps.h, about 268 MB live at its largest:
// - depth first: a 4-ary tree as a recursive builder makes it, the path to
//   the node being filled on the stack;
// - level by level: the same tree, each level kept in a root array while the
//   next is made from it (the last one 33 MB);
// - many small roots: 65536 tracked root records of four references, each
//   to a small tree;
// - one huge array: a collected array of 2.75M references to pairs of nodes;
// - big stack: the depth-first tree and churn under 8192 frames that hold
//   references, about 2.5 MB of stack read at every final phase.
// The churn replaces references with new nodes, 2M allocations in all.

#include "bench/gc/collector/BenchHeaps.h"

#include <benchmark/benchmark.h>

#include <random>

namespace collector_bench {

constexpr size_t kChurnAllocations = 2'000'000;
constexpr int kTreeDepth = 11;   // a complete 4-ary tree of (4^12 - 1) / 3 nodes: about 5.6M, 268 MB
constexpr size_t kSmallRoots = 65536;
constexpr int kSmallRootTreeDepth = 2;   // 21 nodes under each of a record's four references
constexpr size_t kHugeArraySlots = 2'750'000;
constexpr int kStackFrames = 8192;
constexpr int kReferencesPerFrame = 32;

enum class Shape { DepthFirst, LevelByLevel, ManySmallRoots, HugeArray, BigStack };

template<typename T, typename Heap> void buildSubtree(Heap& heap, T* parent, int depth, int lastDepth)
{
    for (int i = 0; i < 4; ++i) {
        T* n = heap.node();
        heap.store(parent, i, n);
        if (depth < lastDepth)
            buildSubtree(heap, n, depth + 1, lastDepth);
    }
}

// Replaces a random node near the leaves of the tree under the top with a new one.
template<typename T, typename Heap> void churnTree(Heap& heap)
{
    std::mt19937 random(1);
    for (size_t i = 0; i < kChurnAllocations; ++i) {
        T* n = heap.top();
        for (int d = 0; d < kTreeDepth - 1; ++d)
            n = n->child[random() % 4];
        heap.store(n, int(random() % 4), heap.node());
    }
}

struct Phases {
    RunFigures& figures;
    double start = threadCpuMs();
    void buildDone()
    {
        double now = threadCpuMs();
        figures.buildSeconds = (now - start) / 1000.0;
        start = now;
    }
    void churnDone() { figures.churnSeconds = (threadCpuMs() - start) / 1000.0; }
};

template<typename T, typename Heap> void depthFirst(Heap& heap)
{
    Phases phases { heap.figures };
    heap.setTop(heap.node());
    buildSubtree(heap, heap.top(), 1, kTreeDepth);
    phases.buildDone();
    churnTree<T>(heap);
    phases.churnDone();
}

template<typename T, typename Heap> void levelByLevel(Heap& heap)
{
    Phases phases { heap.figures };
    heap.setTop(heap.node());
    auto level = heap.roots(1, true);
    heap.setRoot(level, 0, heap.top());
    size_t count = 1;
    for (int d = 1; d <= kTreeDepth; ++d) {
        auto next = heap.roots(count * 4, true);
        for (size_t i = 0; i < count; ++i) {
            T* parent = heap.rootAt(level, i);
            for (int c = 0; c < 4; ++c) {
                T* n = heap.node();
                heap.store(parent, c, n);
                heap.setRoot(next, i * 4 + size_t(c), n);
            }
        }
        heap.freeRoots(level);
        level = next;
        count *= 4;
    }
    heap.freeRoots(level);
    phases.buildDone();
    churnTree<T>(heap);
    phases.churnDone();
}

template<typename T, typename Heap> void manySmallRoots(Heap& heap)
{
    Phases phases { heap.figures };
    std::vector<typename Heap::Roots> records(kSmallRoots);
    for (auto& record : records) {
        record = heap.roots(4, true);
        for (size_t s = 0; s < 4; ++s) {
            T* n = heap.node();
            heap.setRoot(record, s, n);
            buildSubtree(heap, n, 1, kSmallRootTreeDepth);
        }
    }
    phases.buildDone();
    std::mt19937 random(1);
    for (size_t i = 0; i < kChurnAllocations; ++i) {
        T* n = heap.rootAt(records[random() % kSmallRoots], random() % 4);
        n = n->child[random() % 4];
        heap.store(n, int(random() % 4), heap.node());
    }
    phases.churnDone();
    for (auto& record : records)
        heap.freeRoots(record);
}

template<typename T, typename Heap> T* newPair(Heap& heap)
{
    T* parent = heap.node();
    heap.store(parent, 0, heap.node());
    return parent;
}

template<typename T, typename Heap> void hugeArray(Heap& heap)
{
    Phases phases { heap.figures };
    auto array = heap.array(kHugeArraySlots);
    for (size_t i = 0; i < kHugeArraySlots; ++i)
        heap.setArray(array, i, newPair<T>(heap));
    phases.buildDone();
    std::mt19937 random(1);
    for (size_t i = 0; i < kChurnAllocations / 2; ++i)
        heap.setArray(array, random() % kHugeArraySlots, newPair<T>(heap));
    phases.churnDone();
    heap.dropArray();
}

// Each frame keeps references to nodes of its own on the stack until it returns.
template<typename T, typename Heap> [[gnu::noinline]] void underFrames(Heap& heap, int frames)
{
    T* references[kReferencesPerFrame];
    for (T*& r : references)
        r = heap.node();
    void* frame = references;   // escapes: the references stay in memory until the frame returns
    benchmark::DoNotOptimize(frame);
    if (frames > 1)
        underFrames<T>(heap, frames - 1);
    else
        depthFirst<T>(heap);
    benchmark::DoNotOptimize(frame);
}

template<typename T, typename Heap> void runShape(Shape shape, Heap& heap)
{
    switch (shape) {
    case Shape::DepthFirst:
        return depthFirst<T>(heap);
    case Shape::LevelByLevel:
        return levelByLevel<T>(heap);
    case Shape::ManySmallRoots:
        return manySmallRoots<T>(heap);
    case Shape::HugeArray:
        return hugeArray<T>(heap);
    case Shape::BigStack:
        return underFrames<T>(heap, kStackFrames);
    }
}

} // namespace collector_bench
