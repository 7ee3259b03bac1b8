#pragma once
// The VM core of the command-line tools: the bare core plus a script time
// limit on the system clock. Its watchdog interrupts the running script
// when the limit passes while armed; the interrupt raises Error 1502
// (catchable) and re-arms the limit once, and a second expiry raises Error
// 1503, which no script handler catches.

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <chrono>

namespace qorex::tvxrun {

class ToolCore final : public OxmCore, private ScriptWatchdog::Host {
public:
    // 'timeout' zero: no limit, no watchdog thread.
    ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout);
    ~ToolCore() override;

    // The limit runs from now; the first expiry raises 1502 again.
    void armScriptTimer();
    void disarmScriptTimer();
    // Whether the watchdog's thread has started.
    bool watchdogRunning() const { return m_watchdog.isRunning(); }

    int32_t interrupt(Toplevel* toplevel, InterruptReason reason) override;

private:
    int64_t scriptTimeoutMs() override { return m_timeout.count(); }
    [[noreturn]] void throwUncatchable(int32_t id);

    const std::chrono::milliseconds m_timeout;
    ScriptWatchdog m_watchdog;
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
