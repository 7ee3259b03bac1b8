/*
 * Works out the host's sleep from the timer list and notices a timer that needs an earlier wake.
 */
#include "net/realtime/rtmfp/session/RtmfpSleepContract.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"

int32_t RtmfpSleepContract::sleepTime(const RtmfpTimerList& timers, bool armWait)
{
    m_armed = armWait;
    const int32_t wait = timers.timeUntilNext(kMaximumSleep);
    if (m_armed)
        m_hostWakeTime = int32_t(uint32_t(timers.now()) + uint32_t(wait));
    return wait;
}

bool RtmfpSleepContract::firstDeadlineChanged(const RtmfpTimerList& timers)
{
    int32_t first = 0;
    if (!m_armed || !timers.nextFireTime(first) || !rtmfpTimeBefore(first, m_hostWakeTime))
        return false;
    // With a wake due at 1200, a timer at 1100 returns true once; asked again, 1100 is not before
    // 1100.
    m_hostWakeTime = first;
    return true;
}
