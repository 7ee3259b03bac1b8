#pragma once
// A player's list of its platform threads, at most 31; any thread may add or
// remove under the list's lock. Pausing the player marks every listed thread
// for suspending, resuming it resumes them.

#include <array>
#include <cstddef>
#include <mutex>

namespace platform {

class TSafeThread;

class ThreadList {
public:
    static constexpr size_t kCapacity = 31;

    // Ignored when the list is full.
    void add(TSafeThread* thread);
    // Removes the first entry of the thread; the later entries shift down.
    void remove(TSafeThread* thread);
    size_t size() const;
    TSafeThread* at(size_t index) const;

    // markForSuspend / resume on every listed thread, under the list's lock
    // (a thread cannot leave the list meanwhile).
    void markAllForSuspend();
    void resumeAll();

private:
    mutable std::mutex m_lock;
    std::array<TSafeThread*, kCapacity> m_threads {};
    size_t m_count = 0;
};

} // namespace platform
