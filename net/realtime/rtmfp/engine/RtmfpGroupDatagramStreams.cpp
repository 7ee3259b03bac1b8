// What a group datagram says of multicast streams: the streams it offers
// (their descriptions, taken as the server's relay would be) and the
// fragments of the stream its stream id names, each counted in that
// stream's IP multicast statistics.

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

void RtmfpGroup::takeStreamOffers(const GroupDatagramOptions& options)
{
    if (!(m_flags & kMulticast))
        return;
    for (const GroupBytes& offer : options.streamOffers) {
        // A notice of the new stream may close the group.
        if (closed() || !m_core || m_streams->streamCount() >= kOfferedStreamLimit)
            return;
        ++m_multicastCounters.streamOffers;
        m_core->streamFor(offer.data(), offer.size());
    }
}

void RtmfpGroup::takeStreamFragments(const GroupDatagramOptions& options)
{
    if (options.fragments.empty() || closed() || !m_core)
        return;
    MulticastSwarm* stream = options.hasStreamId ? m_core->findSwarm(options.streamId) : nullptr;
    if (!stream) {
        m_multicastCounters.fragmentsDropped += options.fragments.size();
        return;
    }
    stream->retain();
    for (const GroupBytes& fragment : options.fragments) {
        if (closed())
            break;
        // Looked up for each fragment: the one before may have ended the
        // stream, and its record with it.
        if (StreamIpMulticastStats* stats = m_streams->ipMulticastStats(stream))
            stats->add(fragment.size(), m_core->instance()->now());
        ++m_multicastCounters.fragmentsTaken;
        stream->receiveFragment(fragment.data(), fragment.size(), nullptr);
    }
    stream->release();
}
