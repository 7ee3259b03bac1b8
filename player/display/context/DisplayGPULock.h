#pragma once
// Serialises drawing into a display context's screen store and presenting
// it. Recursive; each holder writes why it holds the lock after entering.

#include "gc/util/locks/PlatformCriticalSection.h"

#include <cstdint>

namespace coreplayer {

class DisplayContext;

class DisplayGPULock {
public:
    enum Reason : int32_t {
        kSoftwareDrawing = 1,
        kPresenting = 4,
        kInitial = 9,
        kDescribing = 14,
        kViewUpdate = 20,
    };

    explicit DisplayGPULock(DisplayContext* owner) : m_owner(owner) { }
    // Leaves every level the calling thread still holds.
    ~DisplayGPULock() { m_section.leaveAll(); }
    DisplayGPULock(const DisplayGPULock&) = delete;
    DisplayGPULock& operator=(const DisplayGPULock&) = delete;

    void enter(int32_t reason, int32_t detail = 0)
    {
        m_section.enter();
        m_reason = reason;
        m_detail = detail;
    }
    void leave()
    {
        m_section.leave();
        m_section.unlock();
    }

    DisplayContext* owner() const { return m_owner; }
    int32_t reason() const { return m_reason; }
    int32_t detail() const { return m_detail; }
    bool isHeldByCurrentThread() const { return m_section.isHeldByCurrentThread(); }
    uint32_t depth() const { return m_section.lockDepth(); }

private:
    KKgc::PlatformCriticalSection m_section;
    DisplayContext* m_owner;
    int32_t m_reason = kInitial;
    int32_t m_detail = 0;
};

// Holds the lock for a scope.
class DisplayGPULockScope {
public:
    DisplayGPULockScope(DisplayGPULock& lock, int32_t reason) : m_lock(lock) { m_lock.enter(reason); }
    ~DisplayGPULockScope() { m_lock.leave(); }
    DisplayGPULockScope(const DisplayGPULockScope&) = delete;
    DisplayGPULockScope& operator=(const DisplayGPULockScope&) = delete;

private:
    DisplayGPULock& m_lock;
};

} // namespace coreplayer
