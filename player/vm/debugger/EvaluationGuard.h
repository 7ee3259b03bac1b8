#pragma once
// The stuck-script guard around script code the debugger runs for its tool
// (getters, setters, calls, operators): the player's script time-out, its
// options "disable_script_stuck" (cleared) and "disable_script_stuck_dialog"
// (set), its script-timeout hold (cleared) and the script deadline (armed
// afresh with the guard's limit, not frozen) are saved and put back
// afterwards. A getter that loops is then ended by ScriptTimeoutError 1502
// after the limit and by the uncatchable 1503 after another, and the
// request still gets its answer. Without a player or watchdog it does
// nothing.

#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class PlayerOxmCore;

class EvaluationGuard {
public:
    // 'timeoutMs' 0: the player's current time-out.
    EvaluationGuard(PlayerOxmCore* core, int32_t timeoutMs);
    ~EvaluationGuard();
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

private:
    CorePlayer* m_player = nullptr;
    qorex::ScriptWatchdog* m_watchdog = nullptr;
    qorex::ScriptWatchdog::State m_deadline;
    int32_t m_budget = 0;
    bool m_disableStuck = false;
    bool m_disableStuckDialog = false;
    bool m_hold = true;
};

} // namespace coreplayer
