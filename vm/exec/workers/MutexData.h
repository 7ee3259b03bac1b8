#pragma once
// The native mutex behind script Mutex objects, shared by every worker that
// holds one. Recursive per thread; waiters obtain it in the order they
// started waiting (only the first registered waiter competes). Owner and
// recursion count change only while the pthread mutex is held.

#include "base/vmpi/VMPIThreads.h"
#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/WaitableMonitor.h"

#include <atomic>
#include <cstdint>

namespace qorex {

class IsolateWaitState;

class MutexData final : public FixedHeapRCObject {
public:
    // Null when the pthread mutex cannot be made.
    static MutexData* create();

    // False when the worker was interrupted while waiting: it does not own
    // the mutex then. A null isolate waits without being interruptible.
    [[nodiscard]] bool lock(IsolateWaitState* isolate);
    // Fails while another thread waits for the mutex, even when it is free;
    // the owner's own tryLock always succeeds.
    bool tryLock();
    // False when the calling thread does not own the mutex.
    [[nodiscard]] bool unlock();

    bool isOwnedByCurrentThread() const;
    uint64_t recursionCount() const { return m_recursion; }   // by the owner
    WaitableMonitor& lockers() { return m_lockers; }

private:
    friend class ConditionData;

    MutexData() = default;
    ~MutexData() override;

    // Takes the pthread mutex in line with the other waiters; ownership
    // fields are the caller's. False when interrupted.
    bool acquireInLine(IsolateWaitState* isolate);
    void becomeOwner(uint64_t recursion);
    // Clears the ownership fields and gives the mutex to the next in line.
    void release();

    vmpi_mutex_t m_mutex;
    uint64_t m_recursion = 0;
    std::atomic<const void*> m_owner { nullptr };
    WaitableMonitor m_lockers;
    bool m_initialized = false;
};

} // namespace qorex
