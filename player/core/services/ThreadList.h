#pragma once
// The player's list of its threads, at most 31; any thread may add or
// remove under the list's lock.

#include <array>
#include <mutex>

namespace platform { class TSafeThread; }

namespace coreplayer {

class ThreadList {
public:
    static constexpr size_t kCapacity = 31;

    // Ignored when the list is full.
    void add(platform::TSafeThread* thread);
    // Removes the first entry of the thread; the later entries shift down.
    void remove(platform::TSafeThread* thread);
    size_t size() const;
    platform::TSafeThread* at(size_t index) const;

private:
    mutable std::mutex m_lock;
    std::array<platform::TSafeThread*, kCapacity> m_threads {};
    size_t m_count = 0;
};

} // namespace coreplayer
