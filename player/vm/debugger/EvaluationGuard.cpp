#include "player/vm/debugger/EvaluationGuard.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/services/ScriptTime.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

EvaluationGuard::EvaluationGuard(PlayerOxmCore* core, int32_t timeoutMs)
{
    m_player = core->corePlayer();
    m_watchdog = core->watchdog();
    if (!m_player || !m_watchdog)
        return;
    m_budget = m_player->scriptTime().budget();
    m_disableStuck = m_player->scriptTime().disableScriptStuck();
    m_disableStuckDialog = m_player->scriptTime().disableScriptStuckDialog();
    m_hold = m_player->scriptTime().timeoutHold();
    m_deadline = m_watchdog->state();

    int32_t limit = timeoutMs > 0 ? timeoutMs : m_player->scriptTime().timeoutMs();
    m_player->scriptTime().setDisableScriptStuck(false);
    m_player->scriptTime().setDisableScriptStuckDialog(true);
    m_player->scriptTime().setTimeoutMs(limit);
    m_player->scriptTime().setTimeoutHold(false);
    qorex::ScriptWatchdog::State fresh;
    fresh.armed = true;
    fresh.deadline = m_watchdog->nowMs() + limit;
    m_watchdog->restore(fresh);
}

EvaluationGuard::~EvaluationGuard()
{
    if (!m_player || !m_watchdog)
        return;
    m_watchdog->restore(m_deadline);
    m_player->scriptTime().setTimeoutHold(m_hold);
    m_player->scriptTime().restoreBudget(m_budget);
    m_player->scriptTime().setDisableScriptStuckDialog(m_disableStuckDialog);
    m_player->scriptTime().setDisableScriptStuck(m_disableStuck);
}

} // namespace coreplayer
