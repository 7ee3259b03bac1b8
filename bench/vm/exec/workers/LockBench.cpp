// Lock and unlock of the stoppable lock and of the shared mutex data,
// uncontended and contended by several threads.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/exec/workers/MutexData.h"
#include "vm/exec/workers/RecursiveMonitor.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/WaiterList.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace qorex {
namespace {

// Thread 0 creates and deletes the shared lock. The library holds all threads at the start and end
// of the timed loop, so the others use the pointer only in between.
RecursiveMonitor* s_monitor = nullptr;
MutexData* s_mutex = nullptr;

void BM_StoppableLock(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_monitor = new RecursiveMonitor;
    WaiterList list;
    InterruptWord interruptWord { InterruptReason::None };
    // Registered like a worker thread: the contended path parks and resumes.
    SafepointRegistration registration(list, &interruptWord, uintptr_t(state.thread_index()) + 1);
    for (auto _ : state) {
        Safepoint::lock(*s_monitor);
        s_monitor->unlock();
    }
    // Ends the registration while list and interruptWord, the locals it was given, are still
    // alive.
    registration.release();
    if (state.thread_index() == 0) {
        delete s_monitor;
        s_monitor = nullptr;
    }
}
BENCHMARK(BM_StoppableLock)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

void BM_MutexDataLockUnlock(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        s_mutex = MutexData::create();
        // Holds the mutex data for the whole run; the decRef after the loop gives this reference
        // back.
        s_mutex->incRef();
    }
    for (auto _ : state) {
        if (!s_mutex->lock(nullptr) || !s_mutex->unlock())
            state.SkipWithError("lock failed");
    }
    if (state.thread_index() == 0) {
        s_mutex->decRef();
        s_mutex = nullptr;
    }
}
BENCHMARK(BM_MutexDataLockUnlock)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

// The lock taken before the loop stays held, so every timed lock is a re-entry by its owner: the
// depth goes from 1 to 2 and back.
void BM_MutexDataRecursiveLock(benchmark::State& state)
{
    KKgc::FixedHeapRef<MutexData> mutex(MutexData::create());
    if (!mutex->lock(nullptr))
        state.SkipWithError("lock failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(mutex->lock(nullptr));
        benchmark::DoNotOptimize(mutex->unlock());
    }
    (void)mutex->unlock();
}
BENCHMARK(BM_MutexDataRecursiveLock);

} // namespace
} // namespace qorex
