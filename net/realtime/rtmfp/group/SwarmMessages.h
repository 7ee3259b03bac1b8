#pragma once
// The messages of a multicast swarm. On control flows (first byte): 0x21
// the announcement (the stream metadata: options, ended by a zero length),
// 0x22 availability (VLU H, the highest index the sender has, then a bit
// map: bit i, least significant bit of byte 0 first, means it has
// H - 1 - i), 0x23 a push request (a bit map of residues), 0x2A low water
// (VLU), 0x2B fetch (VLU index). On data flows: a flags byte, the index,
// the following-fragment count when flag 0x10 is set, the bytes.
//
// An availability map is read for at most 8192 indexes below H, the most
// a sender writes: a longer map from a peer does not make a fragment
// record per announced index.

#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>

namespace rtmfpgroup {

enum SwarmMessage : uint8_t {
    kSwarmAnnouncement = 0x21,
    kSwarmAvailability = 0x22,
    kSwarmPushRequest = 0x23,
    kSwarmLowWater = 0x2A,
    kSwarmFetch = 0x2B,
};
// Fragment flags.
enum FragmentFlag : uint8_t {
    kFragmentEnd = 0x01,
    kFragmentHeartbeatKind = 0x02,
    kFragmentMore = 0x10,
    kFragmentFirst = 0x20,
};
constexpr uint64_t kAvailabilityBits = 8192;

// The body after the type byte. H = 0 announces nothing. False for a bad VLU.
bool readAvailability(const uint8_t* body, const uint8_t* end, uint64_t* highest, RtmfpRangeSet& out);
// 0x22 for 'have' less everything at or below 'lowWater', covering at
// most 8192 indexes below H; false when nothing remains.
bool writeAvailability(const RtmfpRangeSet& have, uint64_t lowWater, GroupBytes& out);

struct SwarmData {
    uint8_t flags = 0;
    uint64_t index = 0;
    uint64_t following = 0;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};
bool readSwarmData(const uint8_t* bytes, size_t length, SwarmData* out);
void writeSwarmData(uint8_t flags, uint64_t index, uint64_t following, const uint8_t* bytes, size_t length, GroupBytes& out);

// The stream metadata of an announcement: option 0 the publisher's
// authorization, 1 the swarm id (only once), 2 push enabled, 3 the window
// (at least 40 ms), 4 the idle timeout (at most 450000 ms), 5 the
// availability period, 6 availability to all, 7 the fetch period, 8 the
// stream's name (only once; the name the group tracks the stream by).
// Types 9 and above, and types past 32 bits, are skipped; a bad VLU
// refuses the message.
struct StreamMetadata {
    static constexpr uint32_t kLeastWindow = 40;
    static constexpr uint32_t kMostIdle = 450000;
    bool hasAuthorization = false;
    GroupBytes authorization;
    bool hasSwarmId = false;
    GroupBytes swarmId;
    bool push = false;
    bool sendToAll = false;
    bool hasWindow = false, hasIdle = false, hasAvailabilityPeriod = false, hasFetchPeriod = false;
    uint32_t window = 0, idle = 0, availabilityPeriod = 0, fetchPeriod = 0;
    bool hasName = false;
    GroupBytes name;
};
bool readStreamMetadata(const uint8_t* bytes, size_t length, StreamMetadata* out);
void writeStreamMetadata(const StreamMetadata& metadata, GroupBytes& out);

} // namespace rtmfpgroup
