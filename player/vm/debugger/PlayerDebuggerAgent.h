#pragma once
// The debugger agent a root player and its worker players share: the one
// connection to the debugger (RemoteDebugger), the registry of the players
// (ids from 1, normally the root first, each with its own event queue),
// the player the debugger addresses (message 54), whether the connection
// is up, whether workers talk too (option "concurrent_debugger"), and the
// option assignments made so far, which a worker that joins later takes
// over. The root makes it; each of its workers' debuggers holds a
// reference, and it goes with the last of them.
//
// Thread-safe: the socket thread switches the active player, and each
// worker's debugger uses the agent from its worker's thread. The
// registry's mutex comes first in the lock order: setActivePlayer holds it
// while it points the connection at the new queue (which takes the
// connection's monitor, then its queue pointer's mutex). The stored
// options have a mutex of their own, taken with nothing else held.
//
// The VM half of each player's debugger is that player's core's
// VmDebuggerAgent; a player's debugger (the transport) is its peer.

#include "services/debugger/connection/RemoteDebugger.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace services::debugger { class DebuggerEventQueue; }

namespace coreplayer {

class PlayerDebuggerAgent {
public:
    PlayerDebuggerAgent();
    PlayerDebuggerAgent(const PlayerDebuggerAgent&) = delete;
    PlayerDebuggerAgent& operator=(const PlayerDebuggerAgent&) = delete;

    // The first player registered is the root.
    uint32_t registerPlayer(services::debugger::DebuggerEventQueue* queue);
    // An active player that goes makes no player active.
    void unregisterPlayer(uint32_t id);
    // Makes the registered player active and sends later frames to its
    // queue; false for an id not registered (nothing changes).
    bool setActivePlayer(uint32_t id);
    // 0: none yet.
    uint32_t activePlayer() const;
    // 0 before the first registration.
    uint32_t rootPlayer() const { return m_rootId.load(); }
    std::vector<uint32_t> ids() const;
    services::debugger::DebuggerEventQueue* queueOf(uint32_t id) const;

    services::debugger::RemoteDebugger& connection() { return m_connection; }
    const services::debugger::RemoteDebugger& connection() const { return m_connection; }
    // Between a successful connection result and a closed event.
    bool connectionUp() const { return m_connectionUp.load(); }
    void setConnectionUp(bool up) { m_connectionUp = up; }
    // When false only the root talks to the debugger.
    bool concurrent() const { return m_concurrent.load(); }
    void setConcurrent(bool on) { m_concurrent = on; }

    // The last assignment of each option name, in the order the names were
    // first set.
    void storeOption(const std::string& name, const std::string& value);
    std::vector<std::pair<std::string, std::string>> storedOptions() const;

private:
    mutable std::recursive_mutex m_registry;
    std::map<uint32_t, services::debugger::DebuggerEventQueue*> m_players;
    uint32_t m_lastId = 0;
    uint32_t m_active = 0;
    std::atomic<uint32_t> m_rootId { 0 };
    std::atomic<bool> m_connectionUp { false };
    std::atomic<bool> m_concurrent { false };
    mutable std::mutex m_optionsMutex;
    std::vector<std::pair<std::string, std::string>> m_options;
    // Last: destroyed first, so its thread has stopped before the registry goes.
    services::debugger::RemoteDebugger m_connection;
};

} // namespace coreplayer
