#include "player/vm/debugger/PlayerDebuggerAgent.h"

namespace coreplayer {

using services::debugger::DebuggerEventQueue;

PlayerDebuggerAgent::PlayerDebuggerAgent()
{
    m_connection.setPlayerSwitch([this](uint32_t id) { setActivePlayer(id); });
}

uint32_t PlayerDebuggerAgent::registerPlayer(DebuggerEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    m_players[++m_lastId] = queue;
    if (m_lastId == 1)
        m_rootId = m_lastId;
    return m_lastId;
}

void PlayerDebuggerAgent::unregisterPlayer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    if (m_players.erase(id) && m_active == id) {
        m_active = 0;
        m_connection.setQueue(nullptr);
    }
}

bool PlayerDebuggerAgent::setActivePlayer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    const auto it = m_players.find(id);
    if (it == m_players.end())
        return false;
    m_active = id;
    m_connection.setQueue(it->second);
    return true;
}

uint32_t PlayerDebuggerAgent::activePlayer() const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    return m_active;
}

std::vector<uint32_t> PlayerDebuggerAgent::ids() const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    std::vector<uint32_t> out;
    for (const auto& entry : m_players)
        out.push_back(entry.first);
    return out;
}

DebuggerEventQueue* PlayerDebuggerAgent::queueOf(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_registry);
    const auto it = m_players.find(id);
    return it == m_players.end() ? nullptr : it->second;
}

void PlayerDebuggerAgent::storeOption(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_optionsMutex);
    for (auto& [stored, storedValue] : m_options) {
        if (stored == name) {
            storedValue = value;
            return;
        }
    }
    m_options.emplace_back(name, value);
}

std::vector<std::pair<std::string, std::string>> PlayerDebuggerAgent::storedOptions() const
{
    std::lock_guard<std::mutex> lock(m_optionsMutex);
    return m_options;
}

} // namespace coreplayer
