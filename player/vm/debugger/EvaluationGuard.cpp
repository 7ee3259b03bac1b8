#include "player/vm/debugger/EvaluationGuard.h"

#include "player/core/player/CorePlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

EvaluationGuard::EvaluationGuard(PlayerOxmCore* core, int32_t timeoutMs)
{
    m_player = core->corePlayer();
    m_watchdog = core->watchdog();
    if (!m_player || !m_watchdog)
        return;
    m_budget = m_player->scriptTimeBudget();
    m_disableStuck = m_player->disableScriptStuck();
    m_disableStuckDialog = m_player->disableScriptStuckDialog();
    m_hold = m_player->scriptTimeoutHold();
    m_deadline = m_watchdog->state();

    int32_t limit = timeoutMs > 0 ? timeoutMs : m_player->scriptTimeoutMs();
    m_player->setDisableScriptStuck(false);
    m_player->setDisableScriptStuckDialog(true);
    m_player->setScriptTimeoutMs(limit);
    m_player->setScriptTimeoutHold(false);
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
    m_player->setScriptTimeoutHold(m_hold);
    m_player->restoreScriptTimeBudget(m_budget);
    m_player->setDisableScriptStuckDialog(m_disableStuckDialog);
    m_player->setDisableScriptStuck(m_disableStuck);
}

} // namespace coreplayer
