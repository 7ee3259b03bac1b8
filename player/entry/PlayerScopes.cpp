/*
 * Tracks, per thread, the current core, the current player and a chain of open core scopes linked
 * through the scope objects themselves. Constructors push and destructors restore, so scopes must
 * close in reverse order on the thread that opened them. A core is reached through one
 * process-wide finder, which must be installed before a scope opens on a non-null core.
 */
#include "player/entry/PlayerScopes.h"

#include "player/entry/PlayerCoreLink.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <atomic>

namespace coreplayer {

namespace {
std::atomic<PlayerCoreLink::Finder> s_linkFinder {nullptr};
thread_local PlayerOxmCore* t_currentCore = nullptr;
thread_local const void* t_currentPlayer = nullptr;
thread_local PlayerOxmCoreEnterScope* t_innermostScope = nullptr;
}

PlayerOxmCoreEnterScope::PlayerOxmCoreEnterScope(PlayerOxmCore* core, WatchdogEntry entry)
    : m_previous(t_currentCore), m_core(core), m_outer(t_innermostScope)
{
    t_currentCore = core;
    t_innermostScope = this;
    // A null core is still pushed above, hiding the outer core until this scope closes.
    if (!core)
        return;
    PlayerCoreLink* link = PlayerCoreLink::of(core);
    m_callStack.emplace(link->linkedCore());
    if (entry == WatchdogEntry::Yes)
        m_watchdog = link->watchdog();
    if (m_watchdog)
        m_watchdog->enterScript();
}

PlayerCoreLink* PlayerCoreLink::of(PlayerOxmCore* core)
{
    // Acquire pairs with installFinder's release, making the installer's earlier writes visible
    // here.
    return s_linkFinder.load(std::memory_order_acquire)(core);
}

qorex::Telemetry* PlayerCoreLink::telemetryOf(PlayerOxmCore* core)
{
    PlayerCoreLink* link = core ? of(core) : nullptr;
    return link && link->linkedCore() ? link->linkedCore()->telemetry() : nullptr;
}

void PlayerCoreLink::installFinder(Finder finder)
{
    s_linkFinder.store(finder, std::memory_order_release);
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
    // The walk goes on past a match because entries can nest: with A, B, A open, forgetting A
    // clears both its scopes, and their destructors then skip leaveScript.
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
