/*
 * Turns callbacks from the group core and its swarms into calls on the RtmfpGroup behind them.
 * Core callbacks carry that group as an untyped context pointer; swarm callbacks bring only the
 * swarm, so the group is reached through the swarm's own core. Nothing is stored here, and an
 * event without a group is dropped or answered with a refusal or a fixed result. Neighbour,
 * message and object events go to the group itself, stream events to its RtmfpGroupStreams.
 */
#include "net/realtime/rtmfp/engine/RtmfpGroupEvents.h"

#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupMediaReceiver.h"

using namespace rtmfpgroup;

namespace {

// The cast is unchecked: the context has to be the RtmfpGroup pointer that the core was opened
// with.
RtmfpGroup* owner(void* context) { return static_cast<RtmfpGroup*>(context); }

// Null for a null swarm, for one without a core and for a core without a context, so the callers
// need a single test.
RtmfpGroup* ownerOfSwarm(RtmfpObject* swarm)
{
    auto* s = static_cast<MulticastSwarm*>(swarm);
    return s && s->group() ? owner(s->group()->context()) : nullptr;
}

} // namespace

void RtmfpGroupEventDispatcher::neighborConnected(GroupCore*, void* group, const RtmfpUInt256& address, const GroupBytes& identity)
{
    // An identity that gives no peer ID text drops the event. The disconnect applies the same
    // test, so a neighbour left out here is left out there too.
    const std::string peerId = peerIdOfIdentity(identity);
    if (group && !peerId.empty())
        owner(group)->neighborConnected(groupAddressText(address), peerId);
}

void RtmfpGroupEventDispatcher::neighborDisconnected(GroupCore*, void* group, const RtmfpUInt256& address, const GroupBytes& identity)
{
    const std::string peerId = peerIdOfIdentity(identity);
    if (group && !peerId.empty())
        owner(group)->neighborDisconnected(groupAddressText(address), peerId);
}

void RtmfpGroupEventDispatcher::localCoverageChanged(GroupCore*, void* group)
{
    if (group)
        owner(group)->localCoverageChanged();
}

void RtmfpGroupEventDispatcher::messageArrived(GroupCore*, void* group, const RtmfpUInt256& address, bool fromLocal, const uint8_t* bytes,
                                               size_t length)
{
    if (group)
        owner(group)->messageArrived(groupAddressText(address), fromLocal, bytes, length);
}

int RtmfpGroupEventDispatcher::objectFetchSending(GroupCore*, void* group, uint64_t index)
{
    if (group)
        owner(group)->fetchSending(index);
    // The core gets 1 whether or not a group took the event.
    return 1;
}

void RtmfpGroupEventDispatcher::objectFetchFailed(GroupCore*, void* group, uint64_t index)
{
    if (group)
        owner(group)->fetchFailed(index);
}

bool RtmfpGroupEventDispatcher::objectRequested(GroupCore*, void* group, uint64_t index, uint32_t requestId)
{
    // The application answers later, by writing or denying the request.
    return group && owner(group)->objectRequested(index, requestId);
}

int RtmfpGroupEventDispatcher::objectReceived(GroupCore*, void* group, uint64_t index, const uint8_t* bytes, size_t length)
{
    if (group)
        owner(group)->objectReceived(index, bytes, length);
    return 1;
}

int RtmfpGroupEventDispatcher::postingArrived(GroupCore*, void* group, const uint8_t* bytes, size_t length)
{
    // Unlike the object events that return a fixed 1, the group's own answer decides the result
    // here.
    return group && owner(group)->postingArrived(bytes, length) ? 1 : 0;
}

bool RtmfpGroupEventDispatcher::swarmPublisherAuthorized(GroupCore*, void* group, const GroupBytes* authorization)
{
    // With no group nobody is authorized; otherwise the authorization goes on as it came, and the
    // group's rights decide.
    return group && owner(group)->rights().publisherAuthorized(authorization);
}

bool RtmfpGroupEventDispatcher::swarmAnnounced(GroupCore*, void* group, RtmfpObject* swarm)
{
    auto* receiver = static_cast<GroupMediaReceiver*>(swarm);
    // The streams have to take the receiver before start() lets it deliver, so that its first
    // message finds a tracked stream. When they refuse it, the receiver is never started.
    if (!group || !owner(group)->streams().streamPublished(receiver))
        return false;
    receiver->start(0);
    return true;
}

void RtmfpGroupEventDispatcher::swarmMessageDelivered(RtmfpObject* swarm, void*, const uint8_t* bytes, size_t length, uint64_t first,
                                                      uint32_t count)
{
    if (RtmfpGroup* group = ownerOfSwarm(swarm))
        group->streams().streamMessage(static_cast<MulticastSwarm*>(swarm), bytes, length, first, count);
}

void RtmfpGroupEventDispatcher::swarmStreamEnded(RtmfpObject* swarm, void*, int)
{
    // The reason for the end is not passed on.
    if (RtmfpGroup* group = ownerOfSwarm(swarm))
        group->streams().streamGone(static_cast<MulticastSwarm*>(swarm));
}

void RtmfpGroupEventDispatcher::swarmFragmentMissing(RtmfpObject* swarm, void*, uint64_t index)
{
    // The missing fragment's index goes on unchanged as the stream's control value.
    if (RtmfpGroup* group = ownerOfSwarm(swarm))
        group->streams().streamControlValue(static_cast<MulticastSwarm*>(swarm), index);
}

void RtmfpGroupEventDispatcher::swarmFragmentsPassedOver(RtmfpObject* swarm, void*, int lost, int delivered)
{
    if (RtmfpGroup* group = ownerOfSwarm(swarm))
        group->streams().streamStatus(static_cast<MulticastSwarm*>(swarm), lost, delivered);
}
