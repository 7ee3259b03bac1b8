// Script-time accounting, the script time budget, the alert hand-over and
// the redraw-region switch.

#include "player/core/player/CorePlayer.h"

#include "player/core/CTGlobals.h"
#include "player/core/services/ScriptTimer.h"

#include <algorithm>

namespace coreplayer {

void CorePlayer::setInScript(bool on)
{
    m_inScript = on;
    if (on) {
        if (m_coreScriptTimer && !m_startedScriptTimer) {
            m_coreScriptTimer->start();
            m_startedScriptTimer = true;
        }
    } else if (m_startedScriptTimer) {
        if (m_coreScriptTimer)
            m_coreScriptTimer->stop();
        m_startedScriptTimer = false;
    }
}

void CorePlayer::beginScriptTimeSection()
{
    if (m_scriptSectionDepth == 0 && m_coreScriptTimer) {
        m_coreScriptTimer->start();
        if (m_playTimerRuns > 0) {
            stopTimers();
            --m_playTimerRuns;
        }
    }
    ++m_scriptSectionDepth;
}

void CorePlayer::endScriptTimeSection()
{
    if (m_scriptSectionDepth <= 0)
        return;
    if (m_scriptSectionDepth-- == 1 && m_coreScriptTimer) {
        restartPlayTimer();
        m_coreScriptTimer->stop();
    }
}

int32_t CorePlayer::scriptTimeoutMs()
{
    if (m_scriptTimeBudget >= 1)
        return m_scriptTimeBudget;
    int32_t ms = std::min(defaultScriptTimeoutMs(), kMaxScriptTimeoutMs);
    int32_t admin = m_globals.settings().scriptStuckTimeoutMs;
    if (admin >= 1)
        ms = admin;
    m_scriptTimeBudget = ms;
    return ms;
}

void CorePlayer::setScriptTimeoutMs(int32_t ms)
{
    if (ms > kMaxScriptTimeoutMs)
        ms = kMaxScriptTimeoutMs;
    else if (ms <= 0)
        ms = defaultScriptTimeoutMs();
    int32_t admin = m_globals.settings().scriptStuckTimeoutMs;
    if (admin >= 1)
        ms = admin;
    m_scriptTimeBudget = ms;
}

int CorePlayer::showAlert(const char* title, const char* message, int flag)
{
    // Without an action thread every caller is on the main thread.
    return showPlatformAlert(title, message, flag);
}

void CorePlayer::setShowRedrawRegions(bool on)
{
    if (m_showRedrawRegions && !on)
        ++m_wholeStageRepaints;   // every display list is invalidated as a whole
    m_showRedrawRegions = on;
}

} // namespace coreplayer
