#include "tests/gc/collector/CollectorTestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <thread>

namespace KKgc::test {

namespace {

// A root that traces exactly instead of being scanned.
struct ExactRoot final : GCRoot {
    explicit ExactRoot(GC* gc) : GCRoot(gc, true) { }
    bool gcTrace(GC* gc, size_t) override
    {
        gc->markPointer(held);
        return false;
    }
    Node* held = nullptr;
};

} // namespace

TEST(Roots, RangeRootMemoryAndExactRootsKeepTheirObjects)
{
    TestCollector gc;
    FinalizationLog log;
    // A 5000-byte range root, scanned in pieces of 1968 bytes.
    auto** range = static_cast<Node**>(VMPI_alloc(5000, base::kAllocZero));
    for (size_t offset : { 0u, 1968u, 3936u, 4992u })
        range[offset / sizeof(Node*)] = newNode(gc.get(), uint32_t(offset));
    auto* rangeRoot = new GCRoot(gc.get(), range, 5000);
    // Root memory.
    auto** memory = static_cast<Node**>(gc->allocRootMemory(16));
    memory[1] = newNode(gc.get(), 1);
    // An exact root.
    ExactRoot exact(gc.get());
    exact.held = newNode(gc.get(), 2);
    newNode(gc.get(), 3);

    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    for (uint32_t id : { 0u, 1968u, 3936u, 4992u, 1u, 2u })
        EXPECT_FALSE(log.finalized(id)) << id;
    EXPECT_TRUE(log.finalized(3));

    delete rangeRoot;
    gc->freeRootMemory(memory);
    exact.held = nullptr;
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    for (uint32_t id : { 0u, 1968u, 3936u, 4992u, 1u, 2u })
        EXPECT_TRUE(log.finalized(id)) << id;
    VMPI_free(range);
}

TEST(Roots, StackAllocPushesAndPopsSegments)
{
    TestCollector gc;
    FinalizationLog log;
    void* mark0;
    auto* small = static_cast<char*>(gc->stackAlloc(5, &mark0));   // rounded to 8
    void* mark1;
    char* next = static_cast<char*>(gc->stackAlloc(8, &mark1));
    EXPECT_EQ(next, small + 8);
    EXPECT_EQ(mark1, next);
    // 1200 bytes do not fit the first 1000-byte segment: a new segment.
    void* mark2;
    auto** big = static_cast<Node**>(gc->stackAlloc(1200, &mark2));
    EXPECT_TRUE(reinterpret_cast<char*>(big) < small || reinterpret_cast<char*>(big) >= small + 1000);
    big[149] = newNode(gc.get(), 1);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(1));
    gc->stackRelease(mark2);   // pops the segment and its memory
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(1));
    void* mark3;
    EXPECT_EQ(gc->stackAlloc(8, &mark3), next + 8);
    gc->stackRelease(mark0);
    void* mark4;
    EXPECT_EQ(gc->stackAlloc(8, &mark4), small);
}

namespace {

// A large, exactly traced object that destroys a root the first time it is
// traced, while that root's remaining range still waits on the mark stack.
struct RootDestroyer final : GCTraceableObject {
    bool gcTrace(GC* gc, size_t) override
    {
        if (victim) {
            delete victim;
            victim = nullptr;
            // Had the removed range stayed on the stack, this would survive.
            for (size_t i = 0; i < 5000 / sizeof(Node*); ++i)
                range[i] = decoy;
        }
        return false;
    }
    GCRoot* victim = nullptr;
    Node** range = nullptr;
    Node* decoy = nullptr;
    char padding[3000];
};

} // namespace

TEST(Roots, RootDestroyedWhileItsRangeIsPendingLeavesNothingOnTheMarkStack)
{
    GCConfig config;
    config.mode = GCConfig::kModeNonIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    void* older[1] = {};
    GCRoot olderRoot(gc.get(), older, sizeof(older));   // scanned after the newer root
    auto** range = static_cast<Node**>(VMPI_alloc(5000, base::kAllocZero));
    range[0] = newNode(gc.get(), 1);      // in the first piece: scanned at once
    range[620] = newNode(gc.get(), 2);    // in the rest, which waits on the mark stack
    auto* destroyer = new (gc->alloc(sizeof(RootDestroyer), kNodeFlags)) RootDestroyer;
    destroyer->victim = new GCRoot(gc.get(), range, 5000);
    destroyer->range = range;
    destroyer->decoy = newNode(gc.get(), 3);   // not traced through the destroyer
    older[0] = destroyer;
    destroyer = nullptr;

    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(1));
    EXPECT_TRUE(log.finalized(2));
    EXPECT_TRUE(log.finalized(3));
    older[0] = nullptr;
    VMPI_free(range);
}

namespace {

struct SweepHooks final : GCCallback {
    using GCCallback::GCCallback;
    void presweep() override
    {
        order += "pre ";
        gc()->markPointer(rescued);
    }
    void postsweep() override { order += "post "; }
    Node* rescued = nullptr;
    std::string order;
};

} // namespace

TEST(Roots, PresweepHooksCanKeepObjectsAlive)
{
    TestCollector gc;
    FinalizationLog log;
    SweepHooks hooks(gc.get());
    hooks.rescued = newNode(gc.get(), 1);
    Node* child = newNode(gc.get(), 2);
    hooks.rescued->set(gc.get(), 0, child);
    newNode(gc.get(), 3);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(hooks.order, "pre post ");
    EXPECT_FALSE(log.finalized(1));
    EXPECT_FALSE(log.finalized(2));
    EXPECT_TRUE(log.finalized(3));
}

namespace {

struct BlockedThreadCase {
    GC* gc;
    const FinalizationLog* log;
    bool survivedOtherThreadsCollection = false;
};

// Runs while the owner blocks: another thread takes the collector and collects.
void collectOnAnotherThread(void* argument)
{
    auto* c = static_cast<BlockedThreadCase*>(argument);
    std::thread other([c] {
        HeapEnterFrame frame;
        GCAutoEnter enter(c->gc);
        for (uint32_t i = 0; i < 100; ++i)
            newNode(c->gc, 100 + i);
        c->gc->collect();
        c->survivedOtherThreadsCollection = !c->log->finalized(1);
    });
    other.join();
}

__attribute__((noinline)) void blockWhileHolding(BlockedThreadCase* c)
{
    [[maybe_unused]] Node* volatile held = newNode(c->gc, 1);
    c->gc->callWithRegistersSaved(&collectOnAnotherThread, c);
    EXPECT_TRUE(c->gc->isOwnedByCurrentThread());
    held = nullptr;
}

} // namespace

TEST(Roots, BlockedOwnerKeepsItsStackVisibleToAnotherThreadsCollection)
{
    GCConfig config;
    config.mode = GCConfig::kModeNonIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    BlockedThreadCase c { gc.get(), &log };
    blockWhileHolding(&c);
    EXPECT_TRUE(c.survivedOtherThreadsCollection);
    EXPECT_TRUE(log.finalized(100));
    clearStackBelow();
    gc->collect();
    EXPECT_TRUE(log.finalized(1));
}

} // namespace KKgc::test
