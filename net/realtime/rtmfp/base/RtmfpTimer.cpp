/*
 * Keeps timers in a skip list sorted by fire time and runs those that are due. scheduleTimer sets
 * the time and inserts; runDue takes timers off the front and calls fire, which runs onFire and
 * puts a periodic timer back. A timer's m_schedule points to its list without holding a reference,
 * and stays set while the timer is off the list being fired.
 */
#include "net/realtime/rtmfp/base/RtmfpTimer.h"

bool RtmfpTimerBase::setFireTime(int32_t time)
{
    if (m_flags & kCancelled)
        return false;
    if (!m_schedule) {
        m_fireTime = time;
        return true;
    }
    // Removing the timer may drop the last reference to it, so one is held until it is back in.
    // The time may only change while the timer is out, because the list is sorted by it.
    retain();
    RtmfpTimerList* list = m_schedule;
    list->remove(this);
    m_fireTime = time;
    const bool added = list->add(this);
    // Tells a running fire that the callback chose its own time, so the periodic step must not add
    // the timer again.
    m_flags |= kRescheduled;
    release();
    return added;
}

bool RtmfpTimerBase::rescheduleAfter(int32_t delay) { return m_schedule && m_schedule->scheduleTimer(this, delay); }

void RtmfpTimerBase::cancel()
{
    m_flags |= kCancelled;
    if (m_schedule) {
        // The list may hold the last reference, and m_schedule is still written after the removal.
        retain();
        m_schedule->remove(this);
        // A cancelled timer is never scheduled again, and may outlive its
        // list: it forgets the list.
        m_schedule = nullptr;
        release();
    }
}

bool RtmfpTimerBase::fire(int32_t now)
{
    if ((m_flags & kCancelled) || rtmfpTimeBefore(now, m_fireTime))
        return false;
    // Cleared before the callback, so that afterwards the flag can only mean a reschedule made
    // during it.
    m_flags &= uint8_t(~kRescheduled);
    onFire(now);
    if (m_period < 1 || (m_flags & (kCancelled | kRescheduled)))
        return true;
    // Steps from the planned time, not from now, so the rhythm does not drift. Planned at 100 with
    // period 50 and run at 230, it goes 150, 200, 250 and stops at the first time after now.
    do
        m_fireTime = int32_t(uint32_t(m_fireTime) + uint32_t(m_period));
    while (!rtmfpTimeBefore(now, m_fireTime));
    if (m_schedule && !m_schedule->add(this))
        m_schedule = nullptr;
    return true;
}

RtmfpTimer::RtmfpTimer(Callback callback, RtmfpObject* argument, bool retainArgument)
    : m_callback(callback), m_argument(argument), m_argumentRetained(retainArgument && argument)
{
    if (m_argumentRetained)
        argument->retain();
}

RtmfpTimer::~RtmfpTimer()
{
    if (m_argumentRetained)
        m_argument->release();
}

void RtmfpTimer::onFire(int32_t now)
{
    if (m_callback)
        m_callback(this, now, m_argument);
}

bool RtmfpTimerComparator::less(const void* a, const void* b) const
{
    const auto* x = static_cast<const RtmfpTimerBase*>(a);
    const auto* y = static_cast<const RtmfpTimerBase*>(b);
    if (x->fireTime() != y->fireTime())
        return rtmfpTimeBefore(x->fireTime(), y->fireTime());
    // Breaks ties so that timers with equal times have a fixed order.
    return x->serial() < y->serial();
}

RtmfpTimerList::RtmfpTimerList(uint32_t seed)
{
    auto* comparator = new RtmfpTimerComparator;
    m_timers = new RtmfpSkipList(comparator, false, seed);
    comparator->release();
}

RtmfpTimerList::~RtmfpTimerList()
{
    // Timers that outlive the list forget it.
    m_timers->forEach(
        [](RtmfpObject* timer, void*) {
            static_cast<RtmfpTimerBase*>(timer)->m_schedule = nullptr;
            return 1;
        },
        nullptr);
    m_timers->release();
}

bool RtmfpTimerList::add(RtmfpTimerBase* timer)
{
    if (!m_timers->insert(timer))
        return false;
    changed();
    return true;
}

bool RtmfpTimerList::remove(RtmfpTimerBase* timer)
{
    if (!m_timers->removeIdentical(timer))
        return false;
    changed();
    return true;
}

RtmfpTimerBase* RtmfpTimerList::first() const { return static_cast<RtmfpTimerBase*>(m_timers->first()); }

RtmfpTimerBase* RtmfpTimerList::takeFirst()
{
    RtmfpTimerBase* timer = first();
    if (!timer)
        return nullptr;
    // Held before removal, since the list's reference goes away there.
    timer->retain();
    m_timers->removeFirst();
    changed();
    return timer;   // the caller's reference
}

bool RtmfpTimerList::scheduleTimer(RtmfpTimerBase* timer, int32_t delay)
{
    if (!timer || (timer->m_schedule && timer->m_schedule != this))
        return false;
    const bool hadList = timer->m_schedule != nullptr;
    // For a timer without a list this only stores the time, which must be set before add sorts by
    // it. A cancelled timer is refused here.
    if (!timer->setFireTime(int32_t(uint32_t(now()) + uint32_t(delay))))
        return false;
    if (!hadList) {
        if (!add(timer))
            return false;
        timer->m_schedule = this;
    }
    return true;
}

bool RtmfpTimerList::scheduleTimer(RtmfpTimerBase* timer, int32_t delay, int32_t period)
{
    if (!timer || period < 0 || timer->cancelled())
        return false;
    timer->m_period = period;
    return scheduleTimer(timer, delay);
}

// The clock is read once for the whole pass. A periodic timer is put back after that time, so it
// does not fire twice in one pass. The reference from takeFirst keeps the timer alive even if its
// callback cancels and releases it.
int RtmfpTimerList::runDue()
{
    const int32_t time = now();
    int fired = 0;
    while (RtmfpTimerBase* timer = first()) {
        if (rtmfpTimeBefore(time, timer->fireTime()))
            break;
        RtmfpTimerBase* taken = takeFirst();
        taken->fire(time);
        taken->release();
        ++fired;
    }
    return fired;
}

int32_t RtmfpTimerList::timeUntilNext(int32_t maximumWait) const
{
    const RtmfpTimerBase* timer = first();
    if (!timer)
        return maximumWait;
    // Subtracting unsigned keeps the result right across a clock wrap. Overdue timers give 0; one
    // due in 30 with a maximum of 100 gives 30.
    const int32_t wait = int32_t(uint32_t(timer->fireTime()) - uint32_t(now()));
    if (wait <= 0)
        return 0;
    return wait < maximumWait ? wait : maximumWait;
}

bool RtmfpTimerList::nextFireTime(int32_t& out) const
{
    const RtmfpTimerBase* timer = first();
    if (!timer)
        return false;
    out = timer->fireTime();
    return true;
}
