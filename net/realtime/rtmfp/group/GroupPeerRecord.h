#pragma once
// What a group knows of one peer it has heard of: its identity and ring
// address, its member link while one exists, the socket addresses known
// for it, when it was last heard of, and the back-off of failed links.

#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/group/GroupRing.h"

#include <cstdint>
#include <vector>

class GroupMemberLink;

struct GroupPeerRecord {
    enum Flag : uint8_t { kJoined = 0x01, kHeardDirectly = 0x02, kApplicationNeighbour = 0x04, kMemberHint = 0x08 };

    GroupBytes peerId;
    RtmfpUInt256 address;
    GroupMemberLink* link = nullptr;
    std::vector<rtmfpgroup::WireAddress> addresses;
    uint32_t lastHeard = 0;
    uint32_t linkedSince = 0;
    uint32_t retryAt = 0;
    uint32_t retryInterval = rtmfpgroup::kFirstRetryInterval;
    uint8_t flags = 0;
    // Creation order, for orderings that need a last tie-break.
    uint64_t serial = 0;

    bool inBackoff(uint32_t tick) const { return !link && retryAt != 0 && !rtmfpgroup::retryDue(retryAt, retryInterval, tick); }
    // Adds an address not yet known (same address and port), at most 'limit' in all.
    void addAddress(const rtmfpgroup::WireAddress& address, size_t limit = rtmfpgroup::kMaxAddressesPerPeer);
};
