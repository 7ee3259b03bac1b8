#pragma once
// The player's connections and their streams as NetMonitor.listStreams
// sees them: the sessions of the legacy NetConnection class the player
// serves, in the list's order (the newest first), each with the security
// context of the code that made it (a script-VM connection's owner, a
// legacy one's object key) and its linked streams in the order they were
// linked. A stream older content made has no script-VM object and stands
// as null; a script-VM stream whose object is already going is left out.
//
// Main thread only; nothing here runs script.

#include <vector>

namespace qorex { class OxmObject; }

namespace coreplayer {

class PlayerOxmCore;
class SecurityContext;

struct MonitoredConnection {
    // Null: no code known (nobody may reach it).
    SecurityContext* context = nullptr;
    // A script-VM NetStream, or null for a stream of older content. The
    // pointers are the cores' (not held): the caller checks them against
    // what the collector still has.
    std::vector<qorex::OxmObject*> streams;
};

// False, and 'out' left empty, when the player serves no NetConnection
// class (it has no connection service).
bool monitoredConnections(PlayerOxmCore& core, std::vector<MonitoredConnection>& out);

} // namespace coreplayer
