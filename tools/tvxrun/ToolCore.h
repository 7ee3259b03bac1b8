#pragma once
// The VM core of the command-line tools: the bare core plus a script time
// limit. A watchdog thread interrupts the running script when the limit
// passes while armed; the interrupt raises Error 1502 (catchable) and
// re-arms the limit once, and a second expiry raises Error 1503, which no
// script handler catches.

#include "vm/core/oxmcore/OxmCore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorex::tvxrun {

class ToolCore final : public OxmCore {
public:
    // 'timeout' zero: no limit, no watchdog thread.
    ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout);
    ~ToolCore() override;

    // The limit runs from now; the first expiry raises 1502 again.
    void armScriptTimer();
    void disarmScriptTimer();

    int32_t interrupt(Toplevel* toplevel, int32_t reason) override;

private:
    void watch();
    [[noreturn]] void throwUncatchable(int32_t id);

    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds m_timeout;
    std::mutex m_lock;
    std::condition_variable m_wake;
    Clock::time_point m_deadline {};
    bool m_armed = false;
    bool m_secondOverrun = false;
    bool m_stopping = false;
    std::thread m_watchdog;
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
