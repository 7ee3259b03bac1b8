#include "player/host/PlayerScopes.h"

#include "player/host/oxmcore/PlayerOxmCore.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

namespace coreplayer {

namespace {
thread_local PlayerOxmCore* t_currentCore = nullptr;
thread_local const void* t_currentPlayer = nullptr;
thread_local PlayerOxmCoreEnterScope* t_innermostScope = nullptr;
}

PlayerOxmCoreEnterScope::PlayerOxmCoreEnterScope(PlayerOxmCore* core, WatchdogEntry entry)
    : m_previous(t_currentCore), m_core(core), m_outer(t_innermostScope)
{
    t_currentCore = core;
    t_innermostScope = this;
    if (!core)
        return;
    m_callStack.emplace(static_cast<qorex::OxmCore*>(core));
    if (entry == WatchdogEntry::Yes)
        m_watchdog = static_cast<PlayerCoreWatchdogLink*>(core)->watchdog();
    if (m_watchdog)
        m_watchdog->enterScript();
}

PlayerOxmCoreEnterScope::~PlayerOxmCoreEnterScope()
{
    if (m_watchdog)
        m_watchdog->leaveScript();
    t_innermostScope = m_outer;
    t_currentCore = m_previous;
}

void PlayerOxmCoreEnterScope::forgetCore(const PlayerOxmCore* core)
{
    for (PlayerOxmCoreEnterScope* scope = t_innermostScope; scope; scope = scope->m_outer) {
        if (scope->m_core == core) {
            scope->m_watchdog = nullptr;
            scope->m_callStack.reset();
        }
    }
}

PlayerOxmCore* PlayerOxmCoreEnterScope::current()
{
    return t_currentCore;
}

PlayerEntryScope::PlayerEntryScope(const void* player)
    : m_previous(t_currentPlayer)
{
    t_currentPlayer = player;
}

PlayerEntryScope::~PlayerEntryScope()
{
    t_currentPlayer = m_previous;
}

const void* PlayerEntryScope::current()
{
    return t_currentPlayer;
}

} // namespace coreplayer
