/*
 * Keeps plain pointers that it never deletes, without nulls or duplicates, in the order added. A
 * network change walks a copy of the list, so a handler may add or remove connections without
 * upsetting the loop.
 */
#include "net/realtime/rtmp/RtmpConnectionList.h"

#include "net/realtime/rtmp/RtmpConnection.h"

#include <algorithm>

namespace qnet {

void RtmpConnectionList::add(RtmpConnection* connection)
{
    if (connection && !contains(connection))
        m_connections.push_back(connection);
}

void RtmpConnectionList::remove(RtmpConnection* connection)
{
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection), m_connections.end());
}

bool RtmpConnectionList::contains(const RtmpConnection* connection) const
{
    return std::find(m_connections.begin(), m_connections.end(), connection) != m_connections.end();
}

void RtmpConnectionList::networkChanged(const NetworkMonitor* monitor)
{
    const std::vector<RtmpConnection*> connections = m_connections;
    // A connection added during the walk is not in the copy and is not told.
    for (RtmpConnection* connection : connections)
        if (contains(connection))
            connection->onNetworkChange(monitor);
}

} // namespace qnet
