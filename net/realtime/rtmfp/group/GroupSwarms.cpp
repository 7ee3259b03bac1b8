// The group's multicast swarms: making a publisher, taking a neighbour's
// announcement, and the registry by swarm id.

#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/GroupMediaReceiver.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

using namespace rtmfpgroup;

namespace {
constexpr size_t kSwarmIdBytes = 32;
constexpr int kIdAttempts = 16;
} // namespace

// Returns null when the group is closing, when no unused id could be drawn or when the publisher
// refuses the id. On success the caller owns one reference and must release it.
GroupMediaPublisher* GroupCore::createPublisherSwarm(const GroupBytes& streamName)
{
    if (m_closing)
        return nullptr;
    auto* publisher = new GroupMediaPublisher(this);
    uint8_t* metadata = nullptr;
    size_t length = 0;
    if (m_codec && !streamName.empty() && m_codec->signatureToMetadata(streamName.data(), streamName.size(), &metadata, &length)) {
        // Empty metadata adds no authorization, but the buffer is still given back to the codec.
        if (length)
            publisher->addAuthorization(GroupBytes(metadata, metadata + length));
        m_codec->freeMetadata(metadata);
    }
    publisher->setStreamName(streamName);
    GroupBytes id(kSwarmIdBytes);
    bool drawn = false;
    // A draw counts only if the random source succeeds and the id is not registered yet; otherwise
    // it is repeated, up to 16 times. Without the lookup, the assignment below could overwrite
    // another swarm's entry and lose its reference.
    for (int i = 0; i < kIdAttempts && !drawn; ++i)
        drawn = m_instance->crypto()->randomBytes(id.data(), id.size()) && !m_swarms.count(id);
    if (!drawn || !publisher->setSwarmId(id)) {
        publisher->release();
        return nullptr;
    }
    m_swarms[id] = publisher;
    // This second reference belongs to the registry, and forgetSwarm gives it back.
    publisher->retain();
    publisher->startIdleTimer();
    // The caller's reference.
    return publisher;
}

// The pointer is borrowed: no reference is added, so a caller that goes on to code which may drop
// the swarm must retain it first.
MulticastSwarm* GroupCore::findSwarm(const GroupBytes& swarmId) const
{
    auto it = m_swarms.find(swarmId);
    return it == m_swarms.end() ? nullptr : it->second;
}

void* GroupCore::findStream(const GroupBytes& swarmId) const
{
    MulticastSwarm* swarm = findSwarm(swarmId);
    return swarm ? swarm->streamContext() : nullptr;
}

void GroupCore::forgetSwarm(MulticastSwarm* swarm, const GroupBytes& swarmId)
{
    auto it = m_swarms.find(swarmId);
    // The entry goes only if it still names this very swarm, so a different swarm registered under
    // the same id keeps its place. A repeated call finds no match and releases nothing twice.
    if (it != m_swarms.end() && it->second == swarm) {
        m_swarms.erase(it);
        swarm->release();
    }
}

// Returns the registered swarm for the id, or makes a receiver for it. A known swarm is returned
// without asking the delegate again. The result is borrowed, and null means refused, unreadable or
// closed.
MulticastSwarm* GroupCore::announcedSwarm(const uint8_t* bytes, size_t length, const StreamMetadata& metadata)
{
    if (MulticastSwarm* known = findSwarm(metadata.swarmId))
        return known;
    // A publisher refused here offers its stream again with each fragment
    // (as every publisher does to members not playing it): the check comes
    // before anything is made for it.
    if (!m_delegate->swarmPublisherAuthorized(this, m_context, metadata.hasAuthorization ? &metadata.authorization : nullptr))
        return nullptr;
    auto* receiver = new GroupMediaReceiver(this);
    if (!receiver->readMetadata(bytes, length)) {
        receiver->release();
        return nullptr;
    }
    // Registered before the delegate is told, so that a lookup by id from inside swarmAnnounced
    // already finds the receiver.
    m_swarms[metadata.swarmId] = receiver;
    // The registry holds the one reference.
    if (!m_delegate->swarmAnnounced(this, m_context, receiver) || receiver->closed()) {
        // Closing may drop the registry's reference, the only one so far, so a temporary one keeps
        // the receiver alive until close has returned.
        receiver->retain();
        receiver->close();
        receiver->release();
        return nullptr;
    }
    receiver->startIdleTimer();
    receiver->startRecruiting();
    return receiver;
}

MulticastSwarm* GroupCore::streamFor(const uint8_t* bytes, size_t length)
{
    StreamMetadata metadata;
    if (m_closing || !readStreamMetadata(bytes, length, &metadata) || !metadata.hasSwarmId)
        return nullptr;
    return announcedSwarm(bytes, length, metadata);
}

bool GroupCore::swarmFlowOpened(GroupMemberLink* link, RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length)
{
    StreamMetadata metadata;
    if (m_closing || !readStreamMetadata(bytes, length, &metadata) || !metadata.hasSwarmId)
        return false;
    MulticastSwarm* swarm = announcedSwarm(bytes, length, metadata);
    if (!swarm)
        return false;
    // Held across the link and flow calls, since announcedSwarm returned a borrowed pointer. The
    // release below is reached on success and on failure alike.
    swarm->retain();
    SwarmLink* swarmLink = swarm->ensureLink(link);
    // Availability is sent only after the link has taken the control flow; with no link or a
    // refused flow the result is false, though the swarm stays registered.
    const bool ok = swarmLink && swarmLink->adoptControl(flow);
    if (ok)
        swarm->sendAvailability(swarmLink);
    swarm->release();
    return ok;
}
