/*
 * Brackets script runs with the attached timer and settles the script time-out. Script entry and
 * the outermost section drive the same timer, and a section also holds the play timer.
 */
#include "player/core/services/ScriptTime.h"

#include "player/core/services/ScriptTimer.h"

#include <algorithm>

namespace coreplayer {

void ScriptTime::setInScript(bool on)
{
    m_inScript = on;
    if (on) {
        if (m_coreTimer && !m_startedTimer) {
            m_coreTimer->start();
            m_startedTimer = true;
        }
    } else if (m_startedTimer) {
        if (m_coreTimer)
            m_coreTimer->stop();
        m_startedTimer = false;
    }
}

void ScriptTime::beginSection()
{
    if (m_sectionDepth == 0 && m_coreTimer) {
        m_coreTimer->start();
        m_host->stopPlayTimer();
    }
    ++m_sectionDepth;
}

void ScriptTime::endSection()
{
    if (m_sectionDepth <= 0)
        return;
    // The depth is compared before it drops, so only the outermost end acts.
    if (m_sectionDepth-- == 1 && m_coreTimer) {
        m_host->restartPlayTimer();
        m_coreTimer->stop();
    }
}

int32_t ScriptTime::timeoutMs()
{
    if (m_budget >= 1)
        return m_budget;
    // Stored, so the host is not asked again once the value is positive. A default of 70000
    // becomes 60000, while an administrator's 90000 stands uncapped.
    m_budget = administered(std::min(m_host->defaultTimeoutMs(), kMaxTimeoutMs));
    return m_budget;
}

void ScriptTime::setTimeoutMs(int32_t ms)
{
    if (ms > kMaxTimeoutMs)
        ms = kMaxTimeoutMs;
    else if (ms <= 0)
        ms = m_host->defaultTimeoutMs();
    m_budget = administered(ms);
}

int32_t ScriptTime::administered(int32_t ms) const
{
    int32_t admin = m_host->administratorTimeoutMs();
    return admin >= 1 ? admin : ms;
}

} // namespace coreplayer
