#pragma once
// The player's real-time media connections: each one registered while it
// lives, each told of a change of network. Player thread only; a
// connection leaves the list before it goes.

#include <cstddef>
#include <vector>

namespace qnet {

class NetworkMonitor;
class RtmpConnection;

class RtmpConnectionList {
public:
    void add(RtmpConnection* connection);
    void remove(RtmpConnection* connection);
    bool contains(const RtmpConnection* connection) const;
    size_t size() const { return m_connections.size(); }

    // Every connection, in the order they came, handles the change; one that
    // leaves meanwhile (its owner reacting) is not told.
    void networkChanged(const NetworkMonitor* monitor);

private:
    std::vector<RtmpConnection*> m_connections;
};

} // namespace qnet
