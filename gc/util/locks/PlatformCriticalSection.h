#pragma once
// PlatformCriticalSection: the player's recursive lock for tables shared
// between its threads. enter() locks and counts the recursion level; leave()
// lowers the level; unlock() releases the mutex (PlatformCriticalSectionLock
// pairs them). lock()/unlock() alone take the mutex without counting.

#include <mutex>

namespace KKgc {

class PlatformCriticalSection {
public:
    PlatformCriticalSection() = default;
    PlatformCriticalSection(const PlatformCriticalSection&) = delete;
    PlatformCriticalSection& operator=(const PlatformCriticalSection&) = delete;

    void enter()
    {
        m_mutex.lock();
        ++m_depth;
    }
    // Call while holding the mutex, before unlock().
    void leave() { --m_depth; }
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

    // Recursion level of enter(); read only by the thread that holds the section.
    int depth() const { return m_depth; }

private:
    std::recursive_mutex m_mutex;
    int m_depth = 0;
};

} // namespace KKgc
