/*
 * Gives script code run for the debugger its own time limit. The constructor saves the player's
 * script-time settings and the watchdog's state, then arms a new deadline; the destructor puts the
 * saved state back, so the guard must live as long as the evaluation.
 */
#include "player/vm/debugger/EvaluationGuard.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/services/ScriptTime.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

EvaluationGuard::EvaluationGuard(PlayerOxmCore* core, int32_t timeoutMs)
{
    m_player = core->corePlayer();
    m_watchdog = core->watchdog();
    // The destructor makes the same test, so it never restores values that were not saved.
    if (!m_player || !m_watchdog)
        return;
    m_budget = scriptTimeOf(*m_player).budget();
    m_disableStuck = scriptTimeOf(*m_player).disableScriptStuck();
    m_disableStuckDialog = scriptTimeOf(*m_player).disableScriptStuckDialog();
    m_hold = scriptTimeOf(*m_player).timeoutHold();
    // Saved before the restore call below replaces it.
    m_deadline = m_watchdog->state();

    int32_t limit = timeoutMs > 0 ? timeoutMs : scriptTimeOf(*m_player).timeoutMs();
    scriptTimeOf(*m_player).setDisableScriptStuck(false);
    scriptTimeOf(*m_player).setDisableScriptStuckDialog(true);
    scriptTimeOf(*m_player).setTimeoutMs(limit);
    scriptTimeOf(*m_player).setTimeoutHold(false);
    qorex::ScriptWatchdog::State fresh;
    fresh.armed = true;
    // With a timeout of 500 at time 10000, the deadline is 10500.
    fresh.deadline = m_watchdog->nowMs() + limit;
    m_watchdog->restore(fresh);
}

EvaluationGuard::~EvaluationGuard()
{
    if (!m_player || !m_watchdog)
        return;
    m_watchdog->restore(m_deadline);
    scriptTimeOf(*m_player).setTimeoutHold(m_hold);
    scriptTimeOf(*m_player).restoreBudget(m_budget);
    scriptTimeOf(*m_player).setDisableScriptStuckDialog(m_disableStuckDialog);
    scriptTimeOf(*m_player).setDisableScriptStuck(m_disableStuck);
}

} // namespace coreplayer
