// What a multicast swarm takes from the server that relays its stream:
// fragments, taken like a peer's but from no link, and the server's
// holdings.

#include "net/realtime/rtmfp/group/GroupIndexLists.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <algorithm>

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

void MulticastSwarm::serverHas(const RtmfpRangeSet& indexes)
{
    m_serverHas.addAll(indexes);
    if (m_publisher || m_closed)
        return;
    RtmfpRangeSet wanted;
    wanted.addAll(indexes);
    if (m_nextToDeliver > 0)
        wanted.removeRange(0, m_nextToDeliver - 1);
    if (m_nextToDeliver <= UINT64_MAX - kFragmentCap)
        wanted.removeRange(m_nextToDeliver + kFragmentCap, UINT64_MAX);
    bool missing = false;
    for (uint64_t index : numbersOf(wanted)) {
        SwarmFragment* f = findOrMake(index);
        if (!f)
            break;
        m_highestIndex = std::max(m_highestIndex, index);
        missing = missing || !f->hasData;
    }
    if (missing)
        startTimer(m_fetchTimer, fetchFired, int32_t(m_settings.fetchPeriod));
}
