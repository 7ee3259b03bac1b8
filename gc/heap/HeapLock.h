#pragma once
// The heap's spin lock, which knows the thread that holds it. The
// out-of-memory abort is often reached with the lock held; it releases the
// lock only when the aborting thread is the holder, and a holder object
// unwound by the abort does not release it a second time.

#include "base/SpinLock.h"

#include <atomic>
#include <cstdint>

namespace KKgc {

class HeapLock {
public:
    void lock()
    {
        m_lock.lock();
        m_owner.store(currentThreadToken(), std::memory_order_relaxed);
    }
    void unlock()
    {
        m_owner.store(0, std::memory_order_relaxed);
        m_lock.unlock();
    }
    bool isHeldByCurrentThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == currentThreadToken();
    }
    // Releases the lock if, and only if, the calling thread holds it.
    void unlockIfHeldByCurrentThread()
    {
        if (isHeldByCurrentThread())
            unlock();
    }

    static uintptr_t currentThreadToken();

private:
    base::SpinLock m_lock;
    std::atomic<uintptr_t> m_owner { 0 };
};

// Scoped hold; releases only a hold the calling thread still has.
class HeapLockHolder {
public:
    explicit HeapLockHolder(HeapLock& lock) : m_lock(lock) { m_lock.lock(); }
    ~HeapLockHolder() { m_lock.unlockIfHeldByCurrentThread(); }
    HeapLockHolder(const HeapLockHolder&) = delete;
    HeapLockHolder& operator=(const HeapLockHolder&) = delete;

private:
    HeapLock& m_lock;
};

// Releases a held lock for a scope (around calls out of the heap).
class HeapLockReleaser {
public:
    explicit HeapLockReleaser(HeapLock& lock) : m_lock(lock) { m_lock.unlock(); }
    ~HeapLockReleaser() { m_lock.lock(); }
    HeapLockReleaser(const HeapLockReleaser&) = delete;
    HeapLockReleaser& operator=(const HeapLockReleaser&) = delete;

private:
    HeapLock& m_lock;
};

} // namespace KKgc
