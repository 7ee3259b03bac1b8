/*
 * The contended path of the lock, entered once lock() has lost its first exchange.
 */
#include "base/SpinLock.h"

#include <sched.h>

namespace base {

static inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void SpinLock::lockSlow()
{
    for (;;) {
        for (int spin = 0; spin < kSpinsBeforeYield; ++spin) {
            // Loading first lets waiters spin without writing to the lock's cache line.
            if (!m_locked.load(std::memory_order_relaxed)
                && !m_locked.exchange(true, std::memory_order_acquire))
                return;
            cpuRelax();
        }
        sched_yield();
    }
}

} // namespace base
