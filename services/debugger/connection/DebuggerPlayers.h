#pragma once
// The players of one root that share its debugger connection: ids from 1
// (normally the root first), each with its own event queue, the player the
// debugger addresses (message 54), and the connection itself.
//
// The registry's mutex comes first in the lock order: setActivePlayer
// holds it while it points the connection at the new queue (which takes
// the connection's monitor, then its queue pointer's mutex).

#include "services/debugger/connection/RemoteDebugger.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace services::debugger {

class DebuggerEventQueue;

class DebuggerPlayers {
public:
    DebuggerPlayers();

    uint32_t registerPlayer(DebuggerEventQueue* queue);
    // An active player that goes makes no player active.
    void unregisterPlayer(uint32_t id);
    // Makes the registered player active and sends later frames to its
    // queue; false for an id not registered (nothing changes).
    bool setActivePlayer(uint32_t id);
    // 0: none yet.
    uint32_t activePlayer() const;
    std::vector<uint32_t> ids() const;
    DebuggerEventQueue* queueOf(uint32_t id) const;

    RemoteDebugger& connection() { return m_connection; }
    const RemoteDebugger& connection() const { return m_connection; }
    // Between a successful connection result and a closed event.
    bool connectionUp() const { return m_connectionUp.load(); }
    void setConnectionUp(bool up) { m_connectionUp = up; }
    // When false only the root talks to the debugger.
    bool concurrent() const { return m_concurrent.load(); }
    void setConcurrent(bool on) { m_concurrent = on; }

private:
    mutable std::recursive_mutex m_registry;
    std::map<uint32_t, DebuggerEventQueue*> m_players;
    uint32_t m_lastId = 0;
    uint32_t m_active = 0;
    std::atomic<bool> m_connectionUp { false };
    std::atomic<bool> m_concurrent { false };
    // Last: destroyed first, so its thread has stopped before the registry goes.
    RemoteDebugger m_connection;
};

} // namespace services::debugger
