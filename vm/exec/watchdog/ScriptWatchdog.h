#pragma once
// A core's script time limit. While a deadline is armed and not suspended,
// a thread of its own checks the clock and, once the deadline has passed
// (strictly), requests the core's timeout interrupt. The core's interrupt
// operation then asks takeOverrun what to raise: the first overrun of an
// armed run is the catchable timeout error, every later one the end of the
// run (the uncatchable one); each re-arms the limit.
//
// Times are 64-bit milliseconds of the injected clock (a base::ManualClock
// in deterministic runs). The thread shares only the deadline fields, under
// the lock, which is held for a few instructions and never while calling
// out except to Host::mayInterrupt (which must not block). Everything else
// runs on the core's thread.

#include "base/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qorex {

class OxmCore;

class ScriptWatchdog {
public:
    // What the embedding decides.
    class Host {
    public:
        virtual ~Host() = default;
        // The limit an entry arms, in milliseconds.
        virtual int64_t scriptTimeoutMs() = 0;
        // Asked on the watchdog's thread before it interrupts; false holds
        // the interrupt back until a later check.
        virtual bool mayInterrupt() { return true; }
        // The outermost script entry begins (after arming) and ends (after
        // disarming), on the core's thread.
        virtual void scriptEntered() { }
        virtual void scriptLeft() { }
    };

    // The deadline fields, as the evaluation of a debugger request saves and
    // puts back.
    struct State {
        bool armed = false;
        bool suspended = false;
        bool secondOverrun = false;
        int64_t deadline = 0;
        int64_t pauseStart = 0;
    };

    // None: a stale request (the run ended, was suspended or re-armed
    // after the thread asked); nothing is raised.
    enum class Overrun { None, First, Second };

    static constexpr uint32_t kDefaultPeriodMs = 1000;

    // 'host' and 'clock' outlive the watchdog.
    ScriptWatchdog(OxmCore* core, Host* host, const base::Clock& clock);
    // Stops the thread.
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Starts the thread (named 'threadName', at most 15 bytes kept), which
    // checks at least every 'periodMs' and at an armed deadline. False when
    // already started or the thread cannot be made.
    [[nodiscard]] bool start(const char* threadName, uint32_t periodMs = kDefaultPeriodMs);
    // Asks the thread to end and joins it; nothing when not started.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // ---- Script entries (nesting): the outermost arms with the host's
    // limit and the innermost exit of it disarms. ----
    void enterScript();
    void leaveScript();
    int32_t entryDepth() const { return m_entryDepth; }

    // armed, deadline = now + 'timeoutMs', secondOverrun cleared.
    void arm(int64_t timeoutMs);
    void disarm();
    // Freezes the deadline: suspended time does not count.
    void suspend();
    // Unfreezes it; an armed deadline moves later by the suspended time.
    void resume();

    // The interrupt handler's part, for a deadline that is due: the first
    // overrun of a run answers First and marks it, any later one Second;
    // both re-arm with the host's limit (not suspended).
    Overrun takeOverrun();

    State state() const;
    void restore(const State& state);

    // One check of the thread's: requests the interrupt when the deadline
    // has passed and the host allows it; true when it did. Any thread.
    bool checkNow();
    // Makes the thread check now.
    void nudge();
    // The clock's reading in milliseconds.
    int64_t nowMs() const { return int64_t(m_clock.nowMillis()); }

private:
    void run(uint32_t periodMs);
    // Under the lock: whether the deadline has passed and counts.
    bool isDue(int64_t now) const { return m_armed && !m_suspended && now > m_deadline; }
    bool checkLocked(int64_t now);

    OxmCore* m_core;
    Host* m_host;
    const base::Clock& m_clock;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_nudged = false;
    // The deadline fields (guarded by m_lock, but secondOverrun).
    bool m_armed = false;
    bool m_suspended = false;
    std::atomic<bool> m_secondOverrun {false};
    int64_t m_deadline = 0;
    int64_t m_pauseStart = 0;
    int32_t m_entryDepth = 0;   // the core's thread only
};

// One script entry for a scope (nothing without a watchdog).
class ScriptEntryScope {
public:
    explicit ScriptEntryScope(ScriptWatchdog* watchdog) : m_watchdog(watchdog)
    {
        if (m_watchdog)
            m_watchdog->enterScript();
    }
    ~ScriptEntryScope()
    {
        if (m_watchdog)
            m_watchdog->leaveScript();
    }
    ScriptEntryScope(const ScriptEntryScope&) = delete;
    ScriptEntryScope& operator=(const ScriptEntryScope&) = delete;

private:
    ScriptWatchdog* m_watchdog;
};

} // namespace qorex
