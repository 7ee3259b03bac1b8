/*
 * Exercises a recursive critical section and the guard that runs a callback with a heap frame and
 * a collector entered. A held section is listed in the current heap frame until its last level is
 * released. A normal run must leave the heap and the collector exited. A run that hits the hard
 * page limit must also release the sections its callback still held, and later runs are refused.
 */
#include "gc/heap/GCBase.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/entry/PlayerEntryGuard.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace coreplayer {
namespace {

using KKgc::GCHeap;

class IdleGC final : public KKgc::GCBase {
public:
    void dumpMemoryStats() override { }
    size_t heldBytes() const override { return 0; }
    size_t usedBytes() const override { return 0; }
    // The abort test expects exactly one reset for one aborted run.
    int resets = 0;

protected:
    void doPendingWork() override { }
    void resetCollectorState() override { ++resets; }
};

// The section recurses, so a try on the holding thread would succeed and prove nothing. The join
// comes before the result is read.
bool lockableFromAnotherThread(KKgc::PlatformCriticalSection& section)
{
    bool locked = false;
    std::thread([&] {
        locked = section.tryLock();
        if (locked)
            section.unlock();
    }).join();
    return locked;
}

TEST(PlatformCriticalSection, RecursesAndRegistersOnceWithTheFrame)
{
    KKgc::test::ScopedHeap heap;
    KKgc::PlatformCriticalSection section;
    KKgc::HeapEnterFrame frame;
    section.enter();
    section.enter();
    EXPECT_EQ(section.recursionCount(), 2u);
    EXPECT_EQ(frame.unwindList(), &section);
    EXPECT_FALSE(lockableFromAnotherThread(section));
    // Another thread's unlock releases nothing.
    std::thread([&] { section.unlock(); }).join();
    EXPECT_TRUE(section.isHeldByCurrentThread());
    // One leave and one unlock undo one enter: after this pair one of the two levels remains and
    // the frame still lists the section.
    section.leave();
    section.unlock();
    EXPECT_EQ(frame.unwindList(), &section);
    section.leave();
    section.unlock();
    EXPECT_EQ(frame.unwindList(), nullptr);
    EXPECT_TRUE(lockableFromAnotherThread(section));
}

TEST(PlayerEntryGuard, RunsTheCallbackInsideFrameAndCollector)
{
    KKgc::test::ScopedHeap heap;
    IdleGC gc;
    bool ran = false;
    EXPECT_EQ(PlayerEntryGuard::run(&gc, [&] {
        ran = true;
        EXPECT_TRUE(gc.isOwnedByCurrentThread());
        EXPECT_EQ(KKgc::HeapEnterFrame::current()->currentGC(), &gc);
    }), EntryResult::Ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(gc.enterCount(), 0u);
    EXPECT_EQ(heap->enterCount(), 0u);
}

TEST(PlayerEntryGuard, HardLimitAbortUnlocksHeldSectionsAndRefusesLaterEntries)
{
    KKgc::GCHeapConfig config = KKgc::test::smallHeapConfig(32);
    config.hardLimitPages = 1000;
    GCHeap::init(config);
    IdleGC gc;
    KKgc::PlatformCriticalSection section;
    uint32_t pagesTaken = 0;
    bool unwoundPastTheAbort = false;
    EntryResult result = PlayerEntryGuard::run(&gc, [&] {
        KKgc::PlatformCriticalSectionLock hold(section);
        section.enter();   // two levels held
        // The loop has no exit, so run returns only because the 1000-page limit aborts the
        // callback.
        for (;;) {
            GCHeap::instance()->allocPages(7, 1);
            ++pagesTaken;
        }
        unwoundPastTheAbort = true;
    });
    EXPECT_EQ(result, EntryResult::Aborted);
    EXPECT_FALSE(unwoundPastTheAbort);
    EXPECT_GT(pagesTaken, 500u);
    EXPECT_LE(pagesTaken, 1000u);
    EXPECT_FALSE(section.isHeldByCurrentThread());
    EXPECT_TRUE(lockableFromAnotherThread(section));
    EXPECT_EQ(gc.resets, 1);
    EXPECT_FALSE(gc.isOwnedByCurrentThread());
    EXPECT_EQ(GCHeap::instance(), nullptr);
    // The callback itself reports a failure, so a refusal that still ran it would show.
    EXPECT_EQ(PlayerEntryGuard::run(&gc, [] { ADD_FAILURE() << "entered after the abort"; }), EntryResult::Refused);
}

} // namespace
} // namespace coreplayer
