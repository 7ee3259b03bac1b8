#pragma once
// Serialises drawing into a display context's screen store and presenting
// it. Recursive; each holder writes why it holds the lock after entering.

#include "gc/util/locks/PlatformCriticalSection.h"

#include <cstdint>

namespace coreplayer {

class DisplayContext;

class DisplayGPULock {
public:
    enum class Reason : int32_t {
        SoftwareDrawing = 1,
        Presenting = 4,
        Initial = 9,
        Describing = 14,
        ViewUpdate = 20,
    };

    explicit DisplayGPULock(DisplayContext* owner) : m_owner(owner) { }
    // Leaves every level the calling thread still holds.
    ~DisplayGPULock() { m_section.leaveAll(); }
    DisplayGPULock(const DisplayGPULock&) = delete;
    DisplayGPULock& operator=(const DisplayGPULock&) = delete;

    void enter(Reason reason, int32_t detail = 0)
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
    Reason reason() const { return m_reason; }
    int32_t detail() const { return m_detail; }
    bool isHeldByCurrentThread() const { return m_section.isHeldByCurrentThread(); }
    uint32_t depth() const { return m_section.lockDepth(); }

private:
    KKgc::PlatformCriticalSection m_section;
    DisplayContext* m_owner;
    Reason m_reason = Reason::Initial;
    int32_t m_detail = 0;
};

// Holds the lock for a scope.
class DisplayGPULockScope {
public:
    DisplayGPULockScope(DisplayGPULock& lock, DisplayGPULock::Reason reason) : m_lock(lock) { m_lock.enter(reason); }
    ~DisplayGPULockScope() { m_lock.leave(); }
    DisplayGPULockScope(const DisplayGPULockScope&) = delete;
    DisplayGPULockScope& operator=(const DisplayGPULockScope&) = delete;

private:
    DisplayGPULock& m_lock;
};

} // namespace coreplayer
