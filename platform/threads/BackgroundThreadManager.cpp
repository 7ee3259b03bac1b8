/*
 * Keeps a fixed set of worker threads and lends idle ones to callers. Workers are made in the
 * constructor and stay in their slots until the destructor; lending only changes their flags,
 * under the globals' spin lock. A worker is given back through its own waitForJob or
 * releaseWhenDone, not through the pool.
 */
#include "platform/threads/BackgroundThreadManager.h"

#include "base/SpinLock.h"
#include "platform/threads/ProcessorCount.h"

#include <algorithm>

namespace platform {

BackgroundThreadManager::BackgroundThreadManager(base::SpinLock& globalsLock, int32_t processorCount, bool disabled)
    : m_globalsLock(globalsLock)
{
    int32_t processors = processorCount > 0 ? processorCount : PlatformGetProcessorCount();
    if (disabled || processors < 2)
        return;
    // 4 processors give 4 workers, 32 give 16.
    m_workerCount = std::min(processors, kMaxWorkers);
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i] = std::make_unique<BackgroundThread>();
    m_disabled.store(false, std::memory_order_relaxed);
}

void BackgroundThreadManager::setDisabled(bool disabled)
{
    base::SpinLockHolder hold(m_globalsLock);
    m_disabled.store(disabled || m_workerCount == 0, std::memory_order_relaxed);
}

BackgroundThreadManager::~BackgroundThreadManager()
{
    // Every loop is asked first, so the threads end side by side.
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i]->requestStop();
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i].reset();
}

int32_t BackgroundThreadManager::acquireThreads(int32_t wanted, BackgroundThread** out, bool useAll)
{
    base::SpinLockHolder hold(m_globalsLock);
    if (m_disabled.load(std::memory_order_relaxed))
        return 0;
    int32_t n = std::min(wanted, m_workerCount);
    // With 8 workers and 'useAll' false, only indices 0 to 6 are considered, even when all of them
    // are busy.
    int32_t candidates = useAll ? m_workerCount : m_workerCount - 1;
    int32_t taken = 0;
    for (int32_t i = 0; i < candidates && taken < n; ++i) {
        BackgroundThread& worker = *m_workers[i];
        // Both flags are tested because a worker whose job has ended but whose taker has not yet
        // waited is neither busy nor idle.
        if (worker.isBusy() || !worker.isIdle() || !worker.isRunning())
            continue;
        if (out) {
            worker.markTaken();
            out[taken] = &worker;
        }
        ++taken;
    }
    return taken;
}

} // namespace platform
