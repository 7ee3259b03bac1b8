// What a multicast swarm takes from the server that relays its stream:
// fragments, taken like a peer's but from no link, and the server's
// holdings.

#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

using namespace rtmfpgroup;

int MulticastSwarm::receiveFragment(const uint8_t* bytes, size_t length, uint64_t* number)
{
    if (m_closed)
        return -1;
    SwarmData data;
    if (!bytes || !readSwarmData(bytes, length, &data) || data.following > UINT32_MAX)
        return 2;
    // A publisher takes nothing; what is held already goes back.
    if (m_publisher || m_have.contains(data.index) || !fragmentArrived(nullptr, data.flags, data.index, uint32_t(data.following), data.bytes, data.length)) {
        if (number)
            *number = data.index;
        return 1;
    }
    return 0;
}

void MulticastSwarm::serverHas(const RtmfpRangeSet& indexes) { m_serverHas.addAll(indexes); }
