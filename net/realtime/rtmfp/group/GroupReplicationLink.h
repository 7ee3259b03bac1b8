#pragma once
// One member link's side of object replication: its replication flow and
// the peer's, what the peer announced it holds, the requests out to the
// peer (at most 4 at a time) and the peer's requests waiting to be
// served, one at a time.
//
// Messages (first byte): 0x10 have and 0x11 have-not (index lists), 0x14
// interested, 0x15 not interested, 0x16 not serving, 0x17 serving, 0x18
// object (index, bytes), 0x19 denied (index), 0x1a request (index).
// Serving stops after the third denial since it began. When the link
// closes with requests still out, the peer's flow is kept while it
// carries at least 128 bytes a second (checked every 30 s).

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class GroupMemberLink;
class RtmfpRecvFlow;
class RtmfpSendFlow;
class RtmfpTimer;

namespace rtmfpgroup {
enum ReplicationMessage : uint8_t {
    kReplicationHave = 0x10,
    kReplicationHaveNot = 0x11,
    kReplicationInterested = 0x14,
    kReplicationNotInterested = 0x15,
    kReplicationNotServing = 0x16,
    kReplicationServing = 0x17,
    kReplicationObject = 0x18,
    kReplicationDenied = 0x19,
    kReplicationRequest = 0x1a,
};
constexpr uint32_t kMaxOutstanding = 4;
constexpr uint32_t kDenialsBeforeStop = 2;
constexpr int32_t kLingerCheck = 30000;
constexpr double kLingerRate = 128;
} // namespace rtmfpgroup

class GroupReplicationLink : public RtmfpObject {
public:
    explicit GroupReplicationLink(GroupMemberLink* link);
    ~GroupReplicationLink() override;

    GroupMemberLink* link() const { return m_link; }
    // Opens the outgoing flow (announcing every object held) unless open.
    RtmfpSendFlow* ensureFlow();
    RtmfpSendFlow* flow() const { return m_out; }
    RtmfpRecvFlow* incomingFlow() const { return m_in; }
    bool adopt(RtmfpRecvFlow* flow);
    void onMessage(const uint8_t* bytes, size_t length);
    // Serves the next queued request; true when another could follow.
    bool onWritable();
    void onFlowEnded(RtmfpRecvFlow* flow);

    void sendHaveChange(uint64_t first, uint64_t last, bool added);
    // The group's wants changed: interest, then fetching.
    void wantChanged();
    void fetch();
    void startServing();
    void stopServing();
    void sendObject(uint64_t index, const uint8_t* bytes, size_t length);
    void deny(uint64_t index);

    const RtmfpRangeSet& peerHaves() const { return m_peerHaves; }
    const RtmfpRangeSet& outstanding() const { return m_outstanding; }
    size_t queuedRequests() const { return m_queue.size(); }
    bool interested() const { return m_interested; }
    bool lingering() const { return m_lingerTimer != nullptr; }

    // The link closes: its flows go, except the peer's while requests are
    // out (the linger).
    void close();
    // Ends a linger at once.
    void endLinger();

    struct Counters {
        uint64_t requestsSent = 0;
        uint64_t objectsSent = 0;
        uint64_t denialsSent = 0;
        uint64_t servingStops = 0;
        // The denials counted since serving began when it last stopped.
        uint64_t denialsAtLastStop = 0;
        uint64_t objectsHeard = 0;
        uint64_t denialsHeard = 0;
        uint64_t requestsHeard = 0;
    };
    const Counters& counters() const { return m_counters; }

private:
    bool write(const GroupBytes& message);
    bool writeType(uint8_t type);
    void setInterest();
    // The outstanding requests go back to the group as refused.
    void failOutstanding();
    void serveNext();
    static void lingerFired(RtmfpTimer* timer, int32_t now, RtmfpObject* link);

    GroupMemberLink* m_link;
    RtmfpSendFlow* m_out = nullptr;
    RtmfpRecvFlow* m_in = nullptr;
    RtmfpRangeSet m_peerHaves;
    RtmfpRangeSet m_outstanding;
    std::deque<uint64_t> m_queue;
    uint32_t m_denials = 0;
    bool m_interested = false;
    bool m_fetching = false;
    bool m_closed = false;
    // The member link is held while the peer's flow lingers.
    bool m_holdsLink = false;
    RtmfpTimer* m_lingerTimer = nullptr;
    Counters m_counters;
};
