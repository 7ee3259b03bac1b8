#pragma once
// The engine's one receiver of every group core's events: each goes to
// the joined group that owns the core (the core's context), which fans it
// out to its handles. Neighbour identities become address and peer ID
// texts here.

#include "net/realtime/rtmfp/group/GroupDelegate.h"

class RtmfpGroupEventDispatcher final : public GroupDelegate {
public:
    void neighborConnected(GroupCore*, void* group, const RtmfpUInt256& address, const GroupBytes& identity) override;
    void neighborDisconnected(GroupCore*, void* group, const RtmfpUInt256& address, const GroupBytes& identity) override;
    void localCoverageChanged(GroupCore*, void* group) override;
    void messageArrived(GroupCore*, void* group, const RtmfpUInt256& address, bool fromLocal, const uint8_t* bytes, size_t length) override;
    int objectFetchSending(GroupCore*, void* group, uint64_t index) override;
    void objectFetchFailed(GroupCore*, void* group, uint64_t index) override;
    bool objectRequested(GroupCore*, void* group, uint64_t index, uint32_t requestId) override;
    int objectReceived(GroupCore*, void* group, uint64_t index, const uint8_t* bytes, size_t length) override;
    int postingArrived(GroupCore*, void* group, const uint8_t* bytes, size_t length) override;
    // By the group's publish digest.
    bool swarmPublisherAuthorized(GroupCore*, void* group, const GroupBytes* authorization) override;
    // Streams other members publish: tracked by the group, which starts
    // them delivering in order.
    bool swarmAnnounced(GroupCore*, void* group, RtmfpObject* swarm) override;
    void swarmMessageDelivered(RtmfpObject* swarm, void*, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count) override;
    void swarmStreamEnded(RtmfpObject* swarm, void*, int reason) override;
    // Past its peers' time: asked of the server that relays the stream.
    void swarmFragmentMissing(RtmfpObject* swarm, void*, uint64_t index) override;
    // Told to the stream's handles (onStreamStatus).
    void swarmFragmentsPassedOver(RtmfpObject* swarm, void*, int lost, int delivered) override;
};
