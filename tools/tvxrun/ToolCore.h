#pragma once
// The VM core of the command-line tools: the bare core plus a script time
// limit on the system clock. Its watchdog interrupts the running script
// when the limit passes while armed; the interrupt raises Error 1502
// (catchable) and re-arms the limit once, and a second expiry raises Error
// 1503, which no script handler catches.
//
// The watchdog's thread starts only once an armed limit has run for
// kWatchdogStartMs (or the limit, when shorter): a timer of the arming
// thread signals it, the handler requests the timeout interrupt, and that
// interrupt starts the thread, which then watches the deadline armed at the
// start. A run that ends sooner makes no thread.

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <chrono>
#include <ctime>

namespace qorex::tvxrun {

class ToolCore final : public OxmCore, private ScriptWatchdog::Host {
public:
    static constexpr int64_t kWatchdogStartMs = 100;

    // 'timeout' zero: no limit, no watchdog thread.
    ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout);
    ~ToolCore() override;

    // The limit runs from now; the first expiry raises 1502 again.
    void armScriptTimer();
    void disarmScriptTimer();
    // Whether the watchdog's thread has started.
    bool watchdogRunning() const { return m_watchdog.isRunning(); }

    int32_t interrupt(Toplevel* toplevel, int32_t reason) override;

private:
    int64_t scriptTimeoutMs() override { return m_timeout.count(); }
    [[noreturn]] void throwUncatchable(int32_t id);
    // Sets the start timer to fire every 'ms' (0: stops it).
    void setStartTimer(int64_t ms);
    void startWatchdog();
    void deleteStartTimer();

    const std::chrono::milliseconds m_timeout;
    ScriptWatchdog m_watchdog;
    timer_t m_startTimer {};
    bool m_hasStartTimer = false;
    // The thread the start timer signals.
    pid_t m_timerThread = 0;
};

// Arms the tools' script timer for a scope.
class ScriptTimerScope {
public:
    explicit ScriptTimerScope(ToolCore* core) : m_core(core) { m_core->armScriptTimer(); }
    ~ScriptTimerScope() { m_core->disarmScriptTimer(); }
    ScriptTimerScope(const ScriptTimerScope&) = delete;
    ScriptTimerScope& operator=(const ScriptTimerScope&) = delete;

private:
    ToolCore* m_core;
};

} // namespace qorex::tvxrun
