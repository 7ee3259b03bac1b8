#include "player/host/PlayerScopes.h"

#include "player/host/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

namespace {
thread_local PlayerOxmCore* t_currentCore = nullptr;
thread_local const void* t_currentPlayer = nullptr;
}

PlayerOxmCoreEnterScope::PlayerOxmCoreEnterScope(PlayerOxmCore* core)
    : m_previous(t_currentCore)
{
    t_currentCore = core;
    if (core)
        m_callStack.emplace(static_cast<qorex::OxmCore*>(core));
}

PlayerOxmCoreEnterScope::~PlayerOxmCoreEnterScope()
{
    t_currentCore = m_previous;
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
