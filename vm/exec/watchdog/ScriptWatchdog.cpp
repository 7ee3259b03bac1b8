/*
 * Runs a thread that compares the clock with a deadline and requests a timeout interrupt on the
 * core. Script entries arm and disarm the deadline, suspend and resume shift it, and takeOverrun
 * turns a due deadline into a first or second overrun. m_lock guards the deadline fields and the
 * thread's stop and nudge flags, while m_wake ends the thread's wait early. start can be used
 * again once stop has joined the previous thread.
 */
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/frames/InterruptReason.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <string>

namespace qorex {

ScriptWatchdog::ScriptWatchdog(OxmCore* core, Host* host, const base::Clock& clock)
    : m_core(core), m_host(host), m_clock(clock)
{
}

ScriptWatchdog::~ScriptWatchdog() { stop(); }

bool ScriptWatchdog::start(const char* threadName, uint32_t periodMs)
{
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // An earlier stop() leaves this true, and a new thread would then leave its loop at once.
        m_stopping = false;
    }
    m_thread = std::thread([this, periodMs] { run(periodMs); });
    std::string name(threadName ? threadName : "");
    // Linux limits a thread name to 15 bytes plus the terminator and rejects longer ones.
    name.resize(std::min<size_t>(name.size(), 15));
    pthread_setname_np(m_thread.native_handle(), name.c_str());
    return true;
}

void ScriptWatchdog::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    // The lock is free again here: the thread must retake it to leave its wait, so joining while
    // holding it would deadlock.
    m_wake.notify_all();
    m_thread.join();
}

// The thread: 1. stop when asked; 2. under the lock, interrupt the core once
// the deadline has passed and the host allows it; 3-4. wait until the next
// check (the period, or the deadline when it comes sooner) or a nudge.
void ScriptWatchdog::run(uint32_t periodMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stopping) {
        int64_t now = nowMs();
        checkLocked(now);
        int64_t waitMs = periodMs;
        // isDue needs now > m_deadline, hence the + 1: at 4400 with a deadline of 5000 and a
        // period of 1000 the wait is 601 ms. A deadline already passed gives the minimum of 1 ms,
        // so a host that held the interrupt back is soon asked again.
        if (m_armed && !m_suspended)
            waitMs = std::clamp<int64_t>(m_deadline - now + 1, 1, periodMs);
        // wait_for releases m_lock while it sleeps. The predicate also catches a nudge sent before
        // the wait began.
        m_wake.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return m_stopping || m_nudged; });
        m_nudged = false;
    }
}

bool ScriptWatchdog::checkLocked(int64_t now)
{
    if (!isDue(now) || !m_host->mayInterrupt())
        return false;
    CoreInterrupts::of(m_core).requestInterrupt(InterruptReason::ScriptTimeout);
    return true;
}

bool ScriptWatchdog::checkNow()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return checkLocked(nowMs());
}

void ScriptWatchdog::nudge()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_nudged = true;
    }
    m_wake.notify_all();
}

void ScriptWatchdog::enterScript()
{
    // Nested entries share the deadline of the outermost one and do not extend it.
    if (m_entryDepth++ > 0)
        return;
    arm(m_host->scriptTimeoutMs());
    m_host->scriptEntered();
}

void ScriptWatchdog::leaveScript()
{
    // A call without a matching entry is ignored, so the depth does not drop below 0.
    if (m_entryDepth <= 0 || --m_entryDepth > 0)
        return;
    disarm();
    m_host->scriptLeft();
}

void ScriptWatchdog::arm(int64_t timeoutMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_deadline = nowMs() + timeoutMs;
    m_armed = true;
    m_secondOverrun.store(false, std::memory_order_relaxed);
}

void ScriptWatchdog::disarm()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_armed = false;
}

void ScriptWatchdog::suspend()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_suspended)
        return;
    m_pauseStart = nowMs();
    m_suspended = true;
}

void ScriptWatchdog::resume()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_suspended)
        return;
    int64_t now = nowMs();
    // Suspended at 4000 and resumed at 4700, a deadline of 5000 becomes 5700, which leaves the
    // same 1000 ms to run.
    if (m_armed && m_pauseStart < now)
        m_deadline += now - m_pauseStart;
    m_suspended = false;
}

ScriptWatchdog::Overrun ScriptWatchdog::takeOverrun()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!isDue(nowMs()))
            return Overrun::None;
        // Disarmed because the lock is released for the host call below; the thread then makes no
        // further request for the deadline being handled.
        m_armed = false;
    }
    // Both re-arm: code the run goes on with after the end (the next
    // listener of a broadcast that reports the error) ends too when it
    // overruns.
    Overrun overrun = m_secondOverrun.load(std::memory_order_relaxed) ? Overrun::Second : Overrun::First;
    m_secondOverrun.store(true, std::memory_order_relaxed);
    int64_t timeout = m_host->scriptTimeoutMs();
    std::lock_guard<std::mutex> hold(m_lock);
    m_deadline = nowMs() + timeout;
    m_armed = true;
    m_suspended = false;
    return overrun;
}

ScriptWatchdog::State ScriptWatchdog::state() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return {m_armed, m_suspended, m_secondOverrun.load(std::memory_order_relaxed), m_deadline, m_pauseStart};
}

void ScriptWatchdog::restore(const State& state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_armed = state.armed;
    m_suspended = state.suspended;
    m_secondOverrun.store(state.secondOverrun, std::memory_order_relaxed);
    m_deadline = state.deadline;
    m_pauseStart = state.pauseStart;
}

} // namespace qorex
