#pragma once
// How long the host may sleep and when it must be woken: it sleeps at most
// 5000 ms, or until the first timer; while it sleeps (the wait armed), a
// timer that becomes first before the moment it will wake calls for the
// wake call, and that moment moves to the timer.

#include <cstdint>

class RtmfpTimerList;

class RtmfpSleepContract {
public:
    static constexpr int32_t kMaximumSleep = 5000;

    // Milliseconds until the first timer (0 when overdue), at most 5000;
    // with armWait the host's wake time becomes now plus that.
    int32_t sleepTime(const RtmfpTimerList& timers, bool armWait);
    // The timers ran: the host is awake.
    void disarm() { m_armed = false; }
    // The first deadline may have changed: true when the host must be
    // woken (it moved before the wake time while armed).
    bool firstDeadlineChanged(const RtmfpTimerList& timers);

    bool armed() const { return m_armed; }
    int32_t hostWakeTime() const { return m_hostWakeTime; }

private:
    bool m_armed = false;
    int32_t m_hostWakeTime = 0;
};
