/*
 * Checks how threads enter the heap and how an abort gets them out again. A HeapEnterFrame runs a
 * callback and returns false if the heap aborts inside it; GCAutoEnter and GCWorkerEntry build on
 * the frame to make a thread the owner or a worker of a collector. After an abort the heap stays
 * up until the last live frame leaves, so scopes and thread handshakes decide what each check
 * sees. RecordingGC, Recorder and a log callback record the calls and messages that the tests
 * compare.
 */
#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPILog.h"
#include "gc/heap/AbortUnwindObject.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCBase.h"
#include "gc/heap/GCWorkerEntry.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace KKgc {
namespace {

using test::ScopedHeap;

// A collector stand-in that records the hooks the enter protocol calls.
class RecordingGC final : public GCBase {
public:
    void dumpMemoryStats() override { }
    size_t heldBytes() const override { return 0; }
    size_t usedBytes() const override { return 0; }
    int pendingWork = 0;
    int collections = 0;
    int resets = 0;

protected:
    void doPendingWork() override
    {
        ++pendingWork;
        // Clearing the request here makes each request count as one collection, however many times
        // pending work runs afterwards.
        if (collectionRequested()) {
            ++collections;
            clearCollectionRequest();
        }
    }
    void resetCollectorState() override { ++resets; }
};

// Links itself into the frame's unwind list on construction and notes its id when an abort unwinds
// it. The flag chooses whether it also removes itself from the list during unwind(), so that both
// behaviours can be mixed in one list.
class Recorder final : public AbortUnwindObject {
public:
    Recorder(std::vector<int>& order, int id, bool unlinks) : m_order(order), m_id(id), m_unlinks(unlinks)
    {
        HeapEnterFrame::addAbortUnwindObject(this);
    }
    void unwind() override
    {
        m_order.push_back(m_id);
        if (m_unlinks)
            HeapEnterFrame::removeAbortUnwindObject(this);
    }

private:
    std::vector<int>& m_order;
    int m_id;
    bool m_unlinks;
};

// An inner frame on a thread that already has one takes no part: current() stays the outer frame,
// and an abort skips inner.run and everything after it. Control comes back from outer.run, so
// ranAfterAbort stays false.
TEST(HeapEnterFrame, NestedFrameIsInertAndTheAbortReachesTheOuterFrame)
{
    GCHeap::init(test::smallHeapConfig());
    test::RecordingListener listener;
    GCHeap::instance()->addMemoryStatusListener(&listener);
    std::vector<int> order;
    bool ranAfterAbort = false;
    bool completed;
    {
        HeapEnterFrame outer;
        ASSERT_TRUE(outer.isRegistered());
        EXPECT_EQ(HeapEnterFrame::current(), &outer);
        completed = outer.run([&] {
            Recorder first(order, 1, true);
            // Although this object stays linked during its own unwind, it must be called just once
            // and the list must be empty afterwards.
            Recorder second(order, 2, false);   // does not unlink itself
            HeapEnterFrame inner;
            EXPECT_TRUE(inner.isInert());
            EXPECT_EQ(HeapEnterFrame::current(), &outer);
            inner.run([&] { GCHeap::instance()->abort(); });
            ranAfterAbort = true;
        });
        // Checked inside the scope because the heap is still there, in the aborting state, for as
        // long as the outer frame lives.
        EXPECT_EQ(GCHeap::instance()->status(), MemoryStatus::Aborting);
        EXPECT_EQ(outer.unwindList(), nullptr);
    }
    EXPECT_FALSE(completed);
    EXPECT_FALSE(ranAfterAbort);
    EXPECT_EQ(order, (std::vector<int> { 2, 1 }));   // most recent first, each once
    // Leaving the last frame told the listener once and took the heap down.
    ASSERT_EQ(listener.changeCount, 1);
    EXPECT_EQ(listener.changes[0].from, MemoryStatus::Aborting);
    EXPECT_EQ(listener.changes[0].to, MemoryStatus::Aborting);
    EXPECT_EQ(GCHeap::instance(), nullptr);
    EXPECT_TRUE(GCHeap::shouldNotEnter());
    HeapEnterFrame refused;
    EXPECT_TRUE(refused.isRefused());
}

// Two threads hold frames when one of them aborts. The heap has to outlive the aborting thread's
// frame, turn away that thread once it has none, and go down when the other thread leaves.
TEST(HeapEnterFrame, AbortingHeapRefusesThreadsWithoutFramesUntilTheLastFrameLeaves)
{
    GCHeap::init(test::smallHeapConfig());
    std::atomic<int> step { 0 };
    std::thread other([&] {
        HeapEnterFrame frame;
        ASSERT_TRUE(frame.isRegistered());
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        // The answer depends on the calling thread: here it is false, while the main thread, whose
        // frame has gone, gets true for the same heap.
        EXPECT_FALSE(GCHeap::shouldNotEnter());   // it still has a live frame
    });
    while (step != 1)
        std::this_thread::yield();
    {
        HeapEnterFrame frame;
        EXPECT_FALSE(frame.run([] { GCHeap::instance()->abort(); }));
    }
    ASSERT_NE(GCHeap::instance(), nullptr);   // the other thread's frame is still live
    EXPECT_TRUE(GCHeap::shouldNotEnter());
    {
        HeapEnterFrame late;
        EXPECT_TRUE(late.isRefused());
    }
    step = 2;
    other.join();
    // The join guarantees that the other thread's frame has been left before the instance is
    // checked.
    EXPECT_EQ(GCHeap::instance(), nullptr);
}

TEST(GCWorkerEntry, AWorkerIsCountedWhileItWorksAndItsAbortStaysOnIt)
{
    GCHeap::init(test::smallHeapConfig());
    RecordingGC gc;
    std::atomic<int> step { 0 };
    // Starts as true so that a false value at the end must have come from entry.run.
    bool worked = true;
    HeapEnterFrame* workerFrame = nullptr;
    std::thread worker([&] {
        GCWorkerEntry entry(&gc);
        ASSERT_TRUE(entry.admitted());
        // Stored before step becomes 1; the atomic store and load make it visible to the main
        // thread, which reads it only after seeing that value.
        workerFrame = HeapEnterFrame::current();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        // Out of memory in the work: back to the worker, not the process's end.
        worked = entry.run([] { GCHeap::instance()->abort(); });
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_NE(workerFrame, nullptr);
    EXPECT_EQ(gc.registeredWorkers(), 1u);
    // A worker is registered with the collector without affecting ownership, so the main thread
    // can still enter as owner while the worker is active.
    EXPECT_FALSE(gc.isOwnedByCurrentThread());
    {
        // This scope closes before step becomes 2. The worker's frame is then the only one left,
        // and its exit after the abort takes the heap down.
        HeapEnterFrame frame;   // the owner's side is untouched
        GCAutoEnter enter(&gc);
        EXPECT_TRUE(enter.entered());
    }
    step = 2;
    worker.join();
    gc.waitForWorkers();
    EXPECT_EQ(gc.registeredWorkers(), 0u);
    EXPECT_FALSE(worked);
    EXPECT_EQ(GCHeap::instance(), nullptr);   // the worker's frame was the last
    // An aborted heap admits no more workers.
    GCWorkerEntry late(&gc);
    EXPECT_FALSE(late.admitted());
}

// With a frame already on the thread, the worker entry uses that one, so the abort passes over
// entry.run and returns from outer.run. The registration must still be undone although the
// callback never reached its end.
TEST(GCWorkerEntry, OnAThreadWithAFrameTheAbortGoesToTheOuterFrame)
{
    GCHeap::init(test::smallHeapConfig());
    RecordingGC gc;
    bool innerReturned = false;
    {
        HeapEnterFrame outer;
        bool completed = outer.run([&] {
            GCWorkerEntry entry(&gc);
            EXPECT_TRUE(entry.admitted());
            EXPECT_EQ(HeapEnterFrame::current(), &outer);
            EXPECT_EQ(gc.registeredWorkers(), 1u);
            (void)entry.run([] { GCHeap::instance()->abort(); });
            innerReturned = true;
        });
        EXPECT_FALSE(completed);
    }
    EXPECT_FALSE(innerReturned);
    EXPECT_EQ(gc.registeredWorkers(), 0u);   // unregistered on the way out
}

// Pending work runs on the outermost entry and again on the outermost exit, giving counts of 1 and
// 2. Entries nested between them leave the count at 1.
TEST(GCAutoEnter, NestsAndDoesPendingWorkOnlyAtTheOuterLevel)
{
    ScopedHeap heap;
    RecordingGC gc;
    HeapEnterFrame frame;
    {
        GCAutoEnter outer(&gc);
        EXPECT_TRUE(outer.entered());
        EXPECT_EQ(frame.currentGC(), &gc);
        EXPECT_EQ(gc.pendingWork, 1);
        {
            GCAutoEnter same(&gc);   // already the current collector
            // False here means that no new entry was needed, not that the thread was refused.
            EXPECT_FALSE(same.entered());
        }
        RecordingGC other;
        {
            GCAutoEnter switched(&other);
            EXPECT_EQ(frame.currentGC(), &other);
            // The current collector is now the other one, so this is a real second entry to gc and
            // raises its enter count to 2. The entries leave in reverse order, which restores gc
            // as current.
            GCAutoEnter back(&gc);   // nests on the owning thread
            EXPECT_TRUE(back.entered());
            EXPECT_EQ(gc.enterCount(), 2u);
        }
        EXPECT_EQ(frame.currentGC(), &gc);
        EXPECT_EQ(gc.pendingWork, 1);
        gc.requestCollection();
        EXPECT_EQ(gc.collections, 0);   // runs at the exit, not at the request
    }
    EXPECT_EQ(gc.collections, 1);
    EXPECT_EQ(gc.pendingWork, 2);
    EXPECT_EQ(gc.enterCount(), 0u);
    EXPECT_EQ(frame.currentGC(), nullptr);
}

// The second argument makes the entry give up instead of waiting. The owner thread holds the
// collector until step is 2, so a waiting entry would never return and the test would hang.
TEST(GCAutoEnter, TryOnlyEntryFailsWhileAnotherThreadOwnsTheCollector)
{
    ScopedHeap heap;
    RecordingGC gc;
    std::atomic<int> step { 0 };
    std::thread owner([&] {
        HeapEnterFrame frame;
        GCAutoEnter enter(&gc);
        step = 1;
        while (step != 2)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();
    {
        HeapEnterFrame frame;
        GCAutoEnter attempt(&gc, true);
        EXPECT_FALSE(attempt.entered());
    }
    step = 2;
    owner.join();
    HeapEnterFrame frame;
    GCAutoEnter enter(&gc, true);
    EXPECT_TRUE(enter.entered());
}

// An abort inside an entered collector must reset its state once, bring the enter count to zero
// and give up ownership, so that a thread of a later heap can enter the same collector.
TEST(GCAutoEnter, AbortResetsAndReleasesTheCollector)
{
    GCHeap::init(test::smallHeapConfig());
    RecordingGC gc;
    {
        HeapEnterFrame frame;
        bool completed = frame.run([&] {
            GCAutoEnter enter(&gc);
            GCHeap::instance()->abort();
        });
        EXPECT_FALSE(completed);
        EXPECT_EQ(gc.resets, 1);
        EXPECT_EQ(gc.enterCount(), 0u);
        EXPECT_FALSE(gc.isOwnedByCurrentThread());
        EXPECT_EQ(frame.currentGC(), nullptr);
    }
    EXPECT_EQ(GCHeap::instance(), nullptr);
    // The collector is free for the next heap's threads.
    ScopedHeap heap;
    // Uses another thread because an owner can nest its own entries, which would hide leftover
    // ownership. The try-only entry makes such a leftover fail the check and not block.
    std::thread([&] {
        HeapEnterFrame frame;
        GCAutoEnter enter(&gc, true);
        EXPECT_TRUE(enter.entered());
    }).join();
}

std::string s_log;
void captureLog(const char* text) { s_log += text; }

// Each trigger must log its own message followed by the out of memory line. The comparison is for
// the whole text, so any extra line logged since the clear fails the case.
TEST(GCHeapAbort, EntryPointsLogTheirMessage)
{
    struct Case {
        void (*trigger)();
        const char* message;
    };
    const Case cases[] = {
        { [] { GCHeap::instance()->signalObjectTooLarge(); },
            "Implementation limit exceeded: attempting to allocate too-large object\nerror: out of memory\n" },
        { [] { GCHeap::instance()->reportInconsistentState("Failed to abort"); },
            "Inconsistent heap state: Failed to abort\nerror: out of memory\n" },
        { [] { GCHeap::instance()->allocPages(0, 0x100000); },
            "Implementation limit exceeded: attempting to allocate too-large object\nerror: out of memory\n" },
    };
    VMPI_setLogCallback(captureLog);
    for (const Case& c : cases) {
        s_log.clear();
        // Every case needs a new heap, because leaving the frame after the abort takes the
        // previous one down.
        GCHeap::init(test::smallHeapConfig());
        {
            HeapEnterFrame frame;
            EXPECT_FALSE(frame.run(c.trigger));
        }
        EXPECT_EQ(s_log, c.message);
        EXPECT_EQ(GCHeap::instance(), nullptr);
    }
    VMPI_setLogCallback(nullptr);
}

TEST(GCHeapDiagnostics, StatisticsAndVerboseReports)
{
    GCHeapConfig config = test::smallHeapConfig();
    config.logHeapDetails = true;
    config.listGuardCookie = 0x5EED;
    // Installed before init, since the line about smash protection is logged while the heap starts
    // up.
    VMPI_setLogCallback(captureLog);
    s_log.clear();
    GCHeap::init(config);
    EXPECT_NE(s_log.find("Vector smash protection is enabled.\n"), std::string::npos);
    GCHeap* heap = GCHeap::instance();
    RecordingGC gc;
    heap->addGC(&gc);
    // Three pages in partition 7 are left allocated on purpose: they make the partition appear in
    // the statistics and give destroy() a block to report.
    void* leaked = heap->allocPages(7, 3);
    EXPECT_NE(s_log.find("heap expanded by "), std::string::npos);
    EXPECT_NE(s_log.find("reserved new region, "), std::string::npos);
    s_log.clear();
    heap->dumpMemoryStats();
    EXPECT_NE(s_log.find("[mem] GC 0x"), std::string::npos);
    EXPECT_NE(s_log.find("[mem] ------- gross stats -----\n"), std::string::npos);
    EXPECT_NE(s_log.find("[mem]\t kkgc "), std::string::npos);
    EXPECT_NE(s_log.find("[mem] number of collectors 1\n"), std::string::npos);
    EXPECT_NE(s_log.find("PARTITION 7\n"), std::string::npos);
    EXPECT_NE(s_log.find("Total heap reservation: "), std::string::npos);
    // The local collector is taken off the heap's list before the heap is destroyed; it was added
    // by hand above.
    heap->removeGC(&gc);
    s_log.clear();
    char expected[64];
    // Built with %p because the printed form of a pointer differs between platforms.
    snprintf(expected, sizeof expected, "[7] Block 0x%p not freed\n", leaked);
    GCHeap::destroy();
    VMPI_setLogCallback(nullptr);
    EXPECT_NE(s_log.find(expected), std::string::npos) << s_log;
}

// Two ways to fail are compared. A request that may fail returns null without asking listeners to
// free memory; one that may not fail sends a single free-memory request and then aborts.
TEST(VMPIAllocProtocol, OneFreeMemorySignalThenTheAbort)
{
    GCHeap::init(test::smallHeapConfig());
    test::RecordingListener listener;
    GCHeap::instance()->addMemoryStatusListener(&listener);
    void* small = VMPI_alloc(64, base::kAllocZero);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(static_cast<char*>(small)[63], 0);
    VMPI_free(small);
    // 2 to the power of 46 bytes is 64 TiB, far more than the allocation is expected to get.
    const size_t impossible = size_t(1) << 46;
    EXPECT_EQ(VMPI_alloc(impossible, base::kAllocCanFail), nullptr);
    EXPECT_EQ(listener.freeRequests, 0);
    {
        HeapEnterFrame frame;
        EXPECT_FALSE(frame.run([&] { VMPI_alloc(impossible); }));
        EXPECT_EQ(listener.freeRequests, 1);
    }
    EXPECT_EQ(GCHeap::instance(), nullptr);
}

} // namespace
} // namespace KKgc
