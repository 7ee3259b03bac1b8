/*
 * Produces the stage's ticks either from presented() or from a run-loop timer that fire() arms
 * anew each time. Timer deadlines are counted from the start time and the number of periods gone
 * by, so rounding to milliseconds does not add up.
 */
#include "shell/view/CTDisplayTimer.h"

namespace shell {

CTDisplayTimer::CTDisplayTimer(platform::RunLoop& loop, std::function<void()> tick)
    : m_loop(loop), m_tick(std::move(tick))
{
}

CTDisplayTimer::~CTDisplayTimer() { stop(); }

void CTDisplayTimer::start(bool slow, bool vsync)
{
    if (m_source != Source::kNone)
        return;
    m_vsync = vsync;
    // A slow timer uses the run loop even when vsync is available; m_vsync remembers the choice
    // for when setSlow() returns to full speed.
    if (!slow && vsync) {
        m_source = Source::kVsync;
        return;
    }
    m_source = Source::kTimer;
    m_intervalNanos = slow ? kSlowNanos : kFastNanos;
    m_startNanos = m_loop.clock().nowNanos();
    m_fired = 0;
    armNext();
}

void CTDisplayTimer::stop()
{
    if (m_timer)
        m_loop.cancelTimer(m_timer);
    m_timer = 0;
    m_source = Source::kNone;
}

void CTDisplayTimer::restart(bool slow, bool vsync)
{
    stop();
    start(slow, vsync);
}

void CTDisplayTimer::setSlow(bool slow)
{
    if (m_source == Source::kNone || this->slow() == slow)
        return;
    restart(slow, m_vsync);
}

void CTDisplayTimer::presented()
{
    if (m_source == Source::kVsync) {
        ++m_ticks;
        m_tick();
    }
}

void CTDisplayTimer::armNext()
{
    // The next deadline on the timer's own phase, in whole milliseconds
    // from now, rounded up so it is never early.
    const uint64_t deadline = m_startNanos + (m_fired + 1) * m_intervalNanos;
    const uint64_t now = m_loop.clock().nowNanos();
    // From a start at 0, with each timer on time, the fast ticks fall at 17, 34 and 50 ms.
    const uint64_t delayMillis = deadline > now ? (deadline - now + 999999) / 1000000 : 0;
    m_deadlineNanos = now + delayMillis * 1000000;
    m_timer = m_loop.addTimer(delayMillis, [this] { fire(); });
}

std::optional<uint64_t> CTDisplayTimer::nextTickNanos() const
{
    if (m_source != Source::kTimer || !m_timer)
        return std::nullopt;
    return m_deadlineNanos;
}

void CTDisplayTimer::fire()
{
    m_timer = 0;
    ++m_fired;
    // Periods missed while the loop was blocked are dropped, not fired in a burst.
    const uint64_t now = m_loop.clock().nowNanos();
    // With slow periods from 0 and a first tick that comes only at 1100 ms, m_fired jumps from 1
    // to 4 and the next deadline is 1250 ms.
    if (now > m_startNanos + (m_fired + 1) * m_intervalNanos)
        m_fired = (now - m_startNanos) / m_intervalNanos;
    // Armed before the tick runs, so a tick that calls stop() or restart() cancels this timer;
    // arming afterwards would undo the stop.
    armNext();
    ++m_ticks;
    m_tick();
}

} // namespace shell
