/*
 * Waits by polling: the mutex is free during each sleep, so the owner's destructor can take it and
 * clear the flag that this loop tests.
 */
#include "platform/urlloading/BusyFlagGuard.h"

#include "platform/threads/PlatformSleep.h"

namespace platform {

BusyFlagGuard::BusyFlagGuard(std::mutex& lock, bool& flag)
    : m_lock(lock)
    , m_flag(flag)
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_flag) {
        hold.unlock();
        sleepMillis(kSleepMs);
        hold.lock();
    }
    m_flag = true;
}

BusyFlagGuard::~BusyFlagGuard()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_flag = false;
}

} // namespace platform
