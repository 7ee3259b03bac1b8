#pragma once
// A scope that owns a shared busy flag: the tunnel's threads share a lock
// and a flag, and one at a time works while the flag is set. Construction
// takes the lock and, while the flag is set, lets it go, sleeps 20 ms and
// takes it again; then it sets the flag and lets the lock go. Destruction
// clears the flag under the lock.

#include <mutex>

namespace platform {

class BusyFlagGuard {
public:
    static constexpr int kSleepMs = 20;

    BusyFlagGuard(std::mutex& lock, bool& flag);
    ~BusyFlagGuard();
    BusyFlagGuard(const BusyFlagGuard&) = delete;
    BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;

private:
    std::mutex& m_lock;
    bool& m_flag;
};

} // namespace platform
