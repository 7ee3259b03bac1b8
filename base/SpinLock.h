#pragma once
// The project's one spin lock: test-and-test-and-set with a pause in the
// spin, yielding the processor after a bounded number of spins. For short
// process-wide sections only; anything that can block takes a mutex.

#include <atomic>

namespace base {

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock()
    {
        if (!m_locked.exchange(true, std::memory_order_acquire))
            return;
        lockSlow();
    }

    bool try_lock()
    {
        return !m_locked.load(std::memory_order_relaxed)
            && !m_locked.exchange(true, std::memory_order_acquire);
    }

    void unlock() { m_locked.store(false, std::memory_order_release); }

    // Only a hint: another thread may take or drop the lock at any moment.
    bool isLocked() const { return m_locked.load(std::memory_order_relaxed); }

    // Spins before each sched_yield in the contended path.
    static constexpr int kSpinsBeforeYield = 64;

private:
    void lockSlow();

    std::atomic<bool> m_locked { false };
};

// Scoped hold of a SpinLock (std::lock_guard works too; this one also
// accepts a null lock, which callers use for optional locking).
class SpinLockHolder {
public:
    explicit SpinLockHolder(SpinLock* lock) : m_lock(lock) { if (m_lock) m_lock->lock(); }
    explicit SpinLockHolder(SpinLock& lock) : SpinLockHolder(&lock) { }
    ~SpinLockHolder() { if (m_lock) m_lock->unlock(); }
    SpinLockHolder(const SpinLockHolder&) = delete;
    SpinLockHolder& operator=(const SpinLockHolder&) = delete;

private:
    SpinLock* m_lock;
};

} // namespace base
