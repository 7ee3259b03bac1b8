/*
 * Pairs one enter() with the leave() and unlock() that undo it, in that order.
 */
#pragma once
// Holds a PlatformCriticalSection for the duration of a scope.

#include "gc/util/locks/PlatformCriticalSection.h"

namespace KKgc {

class PlatformCriticalSectionLock {
public:
    explicit PlatformCriticalSectionLock(PlatformCriticalSection& section) : m_section(section) { m_section.enter(); }
    ~PlatformCriticalSectionLock()
    {
        // Must run while the mutex is held: leave() ignores a thread that no longer owns the
        // section.
        m_section.leave();
        m_section.unlock();
    }
    PlatformCriticalSectionLock(const PlatformCriticalSectionLock&) = delete;
    PlatformCriticalSectionLock& operator=(const PlatformCriticalSectionLock&) = delete;

private:
    PlatformCriticalSection& m_section;
};

} // namespace KKgc
