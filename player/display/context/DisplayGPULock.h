#pragma once
// Serialises drawing into a display context's screen store and presenting
// it. Recursive; each holder writes why it holds the lock, and who, after
// entering; the previous holder's record stays readable (a GL context's
// present resets GL state only when someone else used it in between).

#include "gc/util/locks/PlatformCriticalSection.h"

#include <cstdint>

namespace coreplayer {

class DisplayContext;

class DisplayGPULock {
public:
    enum class Reason : int32_t {
        Configuring = 0,
        SoftwareDrawing = 1,
        // The GPU renderer's frame (the same code as software drawing).
        GpuFrame = 1,
        Presenting = 4,
        Initial = 9,
        Describing = 14,
        ScratchTexture = 16,
        ViewUpdate = 20,
    };

    explicit DisplayGPULock(DisplayContext* owner) : m_owner(owner) { }
    // Leaves every level the calling thread still holds.
    ~DisplayGPULock() { m_section.leaveAll(); }
    DisplayGPULock(const DisplayGPULock&) = delete;
    DisplayGPULock& operator=(const DisplayGPULock&) = delete;

    void enter(Reason reason, int32_t detail = 0, const void* user = nullptr)
    {
        m_section.enter();
        m_previousReason = m_reason;
        m_previousUser = m_user;
        m_reason = reason;
        m_detail = detail;
        m_user = user;
    }
    void leave()
    {
        m_section.leave();
        m_section.unlock();
    }

    DisplayContext* owner() const { return m_owner; }
    Reason reason() const { return m_reason; }
    int32_t detail() const { return m_detail; }
    const void* user() const { return m_user; }
    // The record the latest enter replaced.
    Reason previousReason() const { return m_previousReason; }
    const void* previousUser() const { return m_previousUser; }
    bool isHeldByCurrentThread() const { return m_section.isHeldByCurrentThread(); }
    uint32_t depth() const { return m_section.lockDepth(); }

private:
    KKgc::PlatformCriticalSection m_section;
    DisplayContext* m_owner;
    Reason m_reason = Reason::Initial;
    int32_t m_detail = 0;
    const void* m_user = nullptr;
    Reason m_previousReason = Reason::Initial;
    const void* m_previousUser = nullptr;
};

// Holds the lock for a scope.
class DisplayGPULockScope {
public:
    DisplayGPULockScope(DisplayGPULock& lock, DisplayGPULock::Reason reason, const void* user = nullptr)
        : m_lock(lock)
    {
        m_lock.enter(reason, 0, user);
    }
    ~DisplayGPULockScope() { m_lock.leave(); }
    DisplayGPULockScope(const DisplayGPULockScope&) = delete;
    DisplayGPULockScope& operator=(const DisplayGPULockScope&) = delete;

private:
    DisplayGPULock& m_lock;
};

} // namespace coreplayer
