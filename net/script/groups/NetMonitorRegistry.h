#pragma once
// The player's network monitors: the NetMonitor objects made in it, held
// weakly (a monitor that nobody else keeps goes with the next collection),
// the announcement of each new stream to those allowed to see it, and the
// player's streams (weakly too) for the monitors' listStreams.
//
// Main thread only.

#include "player/core/player/PlayerListeners.h"

#include <cstdint>
#include <vector>

namespace KKgc {
class GC;
template<class T> class WeakRefList;
}

namespace qorex {
class NetMonitorObject;
class OxmObject;
}

namespace coreplayer {

using qorex::NetMonitorObject;
class PlayerOxmCore;
class SecurityContext;

// What the registry asks of a stream it lists: the context of the code
// that made it (the NetStream object answers).
class MonitoredStream {
public:
    virtual SecurityContext* creatorContext() const = 0;

protected:
    ~MonitoredStream() = default;
};

class NetMonitorRegistry final : public NetMonitorSlot {
public:
    static constexpr uint32_t kInitialCapacity = 128;

    NetMonitorRegistry(CorePlayer& player, KKgc::GC* gc);
    ~NetMonitorRegistry() override;
    NetMonitorRegistry(const NetMonitorRegistry&) = delete;
    NetMonitorRegistry& operator=(const NetMonitorRegistry&) = delete;

    // The player's registry, made on first need.
    static NetMonitorRegistry& of(CorePlayer& player);
    // Null until a monitor was made in the player.
    static NetMonitorRegistry* existing(CorePlayer& player);

    void add(NetMonitorObject* monitor);
    // Takes out one entry of 'monitor' (nothing when it has none).
    void remove(NetMonitorObject* monitor);
    // The monitors not yet collected, in the order they were added.
    std::vector<NetMonitorObject*> liveMonitors() const;
    // The script-VM NetStreams made in the player, held as weakly, and
    // those not yet collected in the order they were made.
    void addStream(qorex::OxmObject* stream);
    std::vector<qorex::OxmObject*> liveStreams() const;

    CorePlayer& player() const { return m_player; }

private:
    CorePlayer& m_player;
    KKgc::GC* m_gc;
    KKgc::WeakRefList<NetMonitorObject>* m_monitors;   // in the collector's root memory
    KKgc::WeakRefList<qorex::OxmObject>* m_streams;    // likewise
};

// One connection of the player as listStreams sees it: the security
// context of the code that made it (null: none known, nobody may reach it)
// and its streams in the order they were linked, each a script-VM
// NetStream or null for a stream the older engine's code made. The
// pointers are the cores' (not held): the caller checks them against what
// the collector still has.
struct MonitoredConnection {
    SecurityContext* context = nullptr;
    std::vector<qorex::OxmObject*> streams;
};

// The player's connections in the list's order, the newest first; false,
// and 'out' left empty, when the player serves no NetConnection class (it
// has no connection service). Defined with the sessions it walks
// (net/script/connections/ConnectionStreamWalk.cpp); runs no script.
bool monitoredConnections(PlayerOxmCore& core, std::vector<MonitoredConnection>& out);

// Sends "netStreamCreate" with 'stream' to each live monitor of 'player'
// whose security context may reach 'creator', the context of the code that
// made the stream. A monitor without a context, or a stream made with no
// code running (null 'creator'), reaches no one. Returns how many monitors
// were told.
int announceStream(CorePlayer& player, qorex::OxmObject* stream, SecurityContext* creator);

} // namespace coreplayer
