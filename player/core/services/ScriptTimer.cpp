/*
 * Adds up the time between start and stop under one lock; a running stretch joins the total only
 * when it stops.
 */
#include "player/core/services/ScriptTimer.h"

#include "player/core/clock/PlayerClock.h"

namespace coreplayer {

void ScriptTimer::start()
{
    std::lock_guard hold(m_lock);
    // A second start keeps the first start time, so starts do not nest and one stop ends them.
    if (m_running)
        return;
    m_start = m_clock->nowMs();
    m_running = true;
}

void ScriptTimer::stop()
{
    std::lock_guard hold(m_lock);
    if (!m_running)
        return;
    int64_t elapsed = m_clock->nowMs() - m_start;
    // A clock that stepped back cannot shrink the total.
    if (m_accounting && elapsed > 0)
        m_total += elapsed;
    m_running = false;
}

bool ScriptTimer::running() const
{
    std::lock_guard hold(m_lock);
    return m_running;
}

int64_t ScriptTimer::totalMs() const
{
    std::lock_guard hold(m_lock);
    return m_total;
}

void ScriptTimer::setAccounting(bool on)
{
    std::lock_guard hold(m_lock);
    m_accounting = on;
}

} // namespace coreplayer
