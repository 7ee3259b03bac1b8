#pragma once
// What a joined group tells the application, each call with the group and
// the context the application gave it. The defaults: an object fetch goes
// ahead (1), a peer's object request is refused (false), a received object
// is taken (1), an announced swarm is not kept (false), any publisher of a
// swarm is authorized, a posting is taken while it is under 16385 bytes;
// every other event is let pass.

#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>

class GroupCore;
class RtmfpObject;

class GroupDelegate {
public:
    static constexpr size_t kLargestPosting = 16384;

    GroupDelegate() = default;
    virtual ~GroupDelegate() = default;
    GroupDelegate(const GroupDelegate&) = delete;
    GroupDelegate& operator=(const GroupDelegate&) = delete;

    virtual void groupClosed(GroupCore*, void*) {}
    virtual void neighborConnected(GroupCore*, void*, const RtmfpUInt256&, const GroupBytes&) {}
    virtual void neighborDisconnected(GroupCore*, void*, const RtmfpUInt256&, const GroupBytes&) {}
    virtual void localCoverageChanged(GroupCore*, void*) {}
    virtual void messageArrived(GroupCore*, void*, const RtmfpUInt256&, bool, const uint8_t*, size_t) {}
    virtual int objectFetchSending(GroupCore*, void*, uint64_t) { return 1; }
    virtual void objectFetchFailed(GroupCore*, void*, uint64_t) {}
    virtual bool objectRequested(GroupCore*, void*, uint64_t, uint32_t) { return false; }
    virtual int objectReceived(GroupCore*, void*, uint64_t, const uint8_t*, size_t) { return 1; }
    // The authorization bytes of a swarm's announcement (null without
    // them); false refuses the stream and its fragments.
    virtual bool swarmPublisherAuthorized(GroupCore*, void*, const GroupBytes*) { return true; }
    virtual bool swarmAnnounced(GroupCore*, void*, RtmfpObject*) { return false; }
    virtual void swarmMessageDelivered(RtmfpObject*, void*, const uint8_t*, size_t, uint64_t, uint32_t) {}
    virtual void swarmStreamEnded(RtmfpObject*, void*, int) {}
    virtual void swarmFragmentArrived(RtmfpObject*, void*, uint64_t) {}
    virtual void swarmFragmentMissing(RtmfpObject*, void*, uint64_t) {}
    // A receiving swarm's delivery moved past fragments it never
    // delivered (the window passed them, or they belonged to a message
    // whose start was passed): the fragments passed over so far and the
    // fragments delivered so far, each at most INT32_MAX. Told each time
    // the first grows.
    virtual void swarmFragmentsPassedOver(RtmfpObject*, void*, int /*lost*/, int /*delivered*/) {}
    virtual int postingArrived(GroupCore*, void*, const uint8_t*, size_t length) { return length <= kLargestPosting ? 1 : 0; }
};
