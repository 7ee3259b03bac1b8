#pragma once
// The library's timers and their schedule: a list ordered by fire time
// (then by creation, for equal times), on a 32-bit millisecond clock that
// may wrap (a is before b when a - b is negative). Periodic timers skip
// the periods they missed rather than firing in a burst.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"

#include <cstdint>

class RtmfpTimerList;

inline bool rtmfpTimeBefore(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)) < 0; }

class RtmfpTimerBase : public RtmfpObject {
public:
    virtual void onFire(int32_t now) {}

    int32_t fireTime() const { return m_fireTime; }
    int32_t period() const { return m_period; }
    bool cancelled() const { return m_flags & kCancelled; }
    RtmfpTimerList* schedule() const { return m_schedule; }

    // Moves a scheduled timer to a new time (or sets an idle one's); false
    // for a cancelled timer or a failed re-add.
    bool setFireTime(int32_t time);
    bool rescheduleAfter(int32_t delay);
    void cancel();
    // True when the timer fired; false when cancelled or not yet due.
    bool fire(int32_t now);

private:
    friend class RtmfpTimerList;
    enum Flags : uint8_t { kCancelled = 1, kRescheduled = 2 };

    int32_t m_fireTime = 0;
    int32_t m_period = 0;
    RtmfpTimerList* m_schedule = nullptr;
    uint8_t m_flags = 0;
};

class RtmfpTimer : public RtmfpTimerBase {
public:
    using Callback = void (*)(RtmfpTimer* timer, int32_t now, RtmfpObject* argument);
    // With 'retainArgument' a non-null argument is held until destruction.
    RtmfpTimer(Callback callback, RtmfpObject* argument, bool retainArgument);
    ~RtmfpTimer() override;
    void onFire(int32_t now) override;

private:
    Callback m_callback;
    RtmfpObject* m_argument;
    bool m_argumentRetained;
};

// Timers by fire time, then creation serial; equal only to themselves.
class RtmfpTimerComparator final : public RtmfpComparator {
public:
    bool less(const void* a, const void* b) const override;
    bool equal(const void* a, const void* b) const override { return a == b; }
};

class RtmfpTimerList : public RtmfpObject {
public:
    explicit RtmfpTimerList(uint32_t seed = 1);
    ~RtmfpTimerList() override;

    // The owner's clock.
    virtual int32_t now() const = 0;
    // Called after every successful add, remove and take-first.
    virtual void changed() {}

    bool scheduleTimer(RtmfpTimerBase* timer, int32_t delay);
    bool scheduleTimer(RtmfpTimerBase* timer, int32_t delay, int32_t period);
    int runDue();
    int32_t timeUntilNext(int32_t maximumWait) const;
    bool nextFireTime(int32_t& out) const;
    RtmfpTimerBase* first() const;
    int32_t count() const { return m_timers->count(); }

private:
    friend class RtmfpTimerBase;
    bool add(RtmfpTimerBase* timer);
    bool remove(RtmfpTimerBase* timer);
    RtmfpTimerBase* takeFirst();

    RtmfpSkipList* m_timers;
};

// A new timer on the list, or null (the timer let go) when the list cannot
// take it; the caller holds the timer it gets.
template <typename Timer>
Timer* rtmfpScheduled(RtmfpTimerList* list, Timer* timer, int32_t delay, int32_t period)
{
    if (list->scheduleTimer(timer, delay, period))
        return timer;
    timer->release();
    return nullptr;
}

// Cancels a held timer and lets it go; the holder's pointer becomes null.
template <typename Timer>
void rtmfpStopTimer(Timer*& timer)
{
    if (!timer)
        return;
    timer->cancel();
    timer->release();
    timer = nullptr;
}
