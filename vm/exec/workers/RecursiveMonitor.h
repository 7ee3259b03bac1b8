#pragma once
// A recursive mutex with a condition variable. Timed waits run on
// CLOCK_MONOTONIC. A wait must be made with the mutex held exactly once:
// a condition wait releases only one level of a recursive mutex.

#include "base/vmpi/VMPIThreads.h"

#include <cstdint>

namespace qorex {

class RecursiveMonitor {
public:
    RecursiveMonitor();
    virtual ~RecursiveMonitor();
    RecursiveMonitor(const RecursiveMonitor&) = delete;
    RecursiveMonitor& operator=(const RecursiveMonitor&) = delete;

    // False when the mutex could not be made; such a monitor must not be used.
    bool isInitialized() const { return m_initialized; }

    // Plain (not stoppable) operations; Safepoint has the stoppable forms.
    void lock() { pthread_mutex_lock(&m_mutex); }
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    void wait() { VMPI_waitCondition(&m_condition, &m_mutex); }
    // True when the wait timed out.
    bool timedWait(uint32_t milliseconds) { return VMPI_waitConditionFor(&m_condition, &m_mutex, milliseconds); }
    void notify() { VMPI_condVarSignal(&m_condition); }
    void notifyAll() { VMPI_condVarBroadcast(&m_condition); }

    vmpi_mutex_t* mutex() { return &m_mutex; }

private:
    vmpi_mutex_t m_mutex;
    vmpi_condvar_t m_condition;
    bool m_initialized = false;
};

} // namespace qorex
