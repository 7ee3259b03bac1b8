#pragma once
// The process's pool of background workers (one, owned by the process
// globals): min(processors, 16) workers, none below 2 processors or when
// disabled (the deterministic "render workers off" switch). Submitters take
// idle workers with acquireThreads; unless they ask for all, the last worker
// stays in reserve (for texture work). Taking is guarded by the globals'
// spin lock, which is held for nothing else here.

#include "platform/threads/BackgroundThread.h"

#include <atomic>
#include <memory>

namespace base { class SpinLock; }

namespace platform {

class BackgroundThreadManager {
public:
    static constexpr int32_t kMaxWorkers = 16;

    // 'processorCount' 0: the device's (PlatformGetProcessorCount).
    // 'disabled' makes a pool without workers, disabled for good.
    BackgroundThreadManager(base::SpinLock& globalsLock, int32_t processorCount = 0, bool disabled = false);
    ~BackgroundThreadManager();
    BackgroundThreadManager(const BackgroundThreadManager&) = delete;
    BackgroundThreadManager& operator=(const BackgroundThreadManager&) = delete;

    // Takes up to 'wanted' idle workers into 'out' (busy, not idle) and
    // returns how many; with 'out' null only counts those that could be
    // taken. 'useAll' false leaves the last worker out. 0 when disabled.
    int32_t acquireThreads(int32_t wanted, BackgroundThread** out, bool useAll);

    // The multicore-renderer setting: true stops handing workers out; false
    // hands them out again, unless the pool has none.
    void setDisabled(bool disabled);
    bool isDisabled() const { return m_disabled.load(std::memory_order_relaxed); }
    int32_t workerCount() const { return m_workerCount; }

private:
    base::SpinLock& m_globalsLock;
    std::atomic<bool> m_disabled { true };
    int32_t m_workerCount = 0;
    std::unique_ptr<BackgroundThread> m_workers[kMaxWorkers];
};

} // namespace platform
