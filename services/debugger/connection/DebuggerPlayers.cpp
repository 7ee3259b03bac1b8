/*
 * Maps each registered player's id to its event queue and points the shared connection at the
 * active player's queue. The constructor hands the connection a switch that calls setActivePlayer,
 * so a message 54 and a direct call take the same path.
 */
#include "services/debugger/connection/DebuggerPlayers.h"

namespace services::debugger {

DebuggerPlayers::DebuggerPlayers()
{
    m_connection.setPlayerSwitch([this](uint32_t id) { setActivePlayer(id); });
}

uint32_t DebuggerPlayers::registerPlayer(DebuggerEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    m_players[++m_lastId] = queue;
    return m_lastId;
}

void DebuggerPlayers::unregisterPlayer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    // An id already gone erases nothing, so a repeated call leaves the active player and the
    // connection's queue as they are.
    if (m_players.erase(id) && m_active == id) {
        m_active = 0;
        m_connection.setQueue(nullptr);
    }
}

bool DebuggerPlayers::setActivePlayer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    const auto it = m_players.find(id);
    // A message 54 without a payload asks for id 0; numbering starts at 1, so it ends here and the
    // former player stays active.
    if (it == m_players.end())
        return false;
    m_active = id;
    m_connection.setQueue(it->second);
    return true;
}

uint32_t DebuggerPlayers::activePlayer() const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    return m_active;
}

std::vector<uint32_t> DebuggerPlayers::ids() const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    std::vector<uint32_t> out;
    for (const auto& entry : m_players)
        out.push_back(entry.first);
    return out;
}

DebuggerEventQueue* DebuggerPlayers::queueOf(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    const auto it = m_players.find(id);
    return it == m_players.end() ? nullptr : it->second;
}

} // namespace services::debugger
