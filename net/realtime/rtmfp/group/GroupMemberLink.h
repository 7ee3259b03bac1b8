#pragma once
// This member's relationship with one other member of a group: the flows
// between the two (membership both ways, routing), the join exchange that
// makes the other a neighbour, the membership reports by which members
// learn of each other, and the link's shutdown. A link that has not joined
// within 120 s closes (a failed attempt for its peer's record).

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GroupCore;
class GroupPostingLink;
class GroupReplicationLink;
class RtmfpRecvFlow;
class RtmfpSendFlow;
class RtmfpTimer;

class GroupMemberLink : public RtmfpObject {
public:
    enum Flag : uint16_t {
        kJoined = 0x001,
        kClosing = 0x002,
        kJoinSent = 0x004,
        kHelloSent = 0x008,
        kPeerOverConnected = 0x010,
        kPeerNearest = 0x020,
        kPeerInterested = 0x080,
        kGranted = 0x100,
        kGrantedByPeer = 0x200,
        kServing = 0x400,
    };
    static constexpr uint32_t kSendBuffer = 65536;
    static constexpr uint32_t kReceiveBuffer = 0xFFFC00;
    static constexpr int kMembershipPriority = 3;
    static constexpr int kRoutingPriority = 2;
    static constexpr int kReplicationPriority = 0;
    static constexpr int32_t kJoinLimit = 120000;
    static constexpr uint32_t kNotNeededSpacing = 21;

    // Opens the membership flow: as the return flow of 'arriving' when
    // given, else towards the peer. Null when the flow cannot be made.
    static GroupMemberLink* create(GroupCore* group, const GroupBytes& peerId, RtmfpRecvFlow* arriving);
    ~GroupMemberLink() override;

    GroupCore* group() const { return m_group; }
    const GroupBytes& peerId() const { return m_peerId; }
    const RtmfpUInt256& address() const { return m_address; }
    uint16_t flags() const { return m_flags; }
    bool has(uint16_t flag) const { return m_flags & flag; }
    void setFlag(uint16_t flag, bool on) { m_flags = on ? uint16_t(m_flags | flag) : uint16_t(m_flags & ~flag); }
    bool joined() const { return has(kJoined); }
    uint32_t joinedAt() const { return m_joinedAt; }
    uint32_t grantLottery() const { return m_grantLottery; }
    void setGrantLottery(uint32_t value) { m_grantLottery = value; }
    RtmfpSendFlow* membershipFlow() const { return m_membershipFlow; }
    RtmfpRecvFlow* incomingMembershipFlow() const { return m_incomingMembershipFlow; }
    RtmfpSendFlow* routingFlow() const { return m_routingFlow; }
    const std::vector<RtmfpRecvFlow*>& incomingRoutingFlows() const { return m_incomingRouting; }
    RtmfpSendFlow* replicationFlow() const;
    RtmfpRecvFlow* incomingReplicationFlow() const;
    const rtmfpgroup::WireAddress& observedAddress() const { return m_observed; }
    // The far socket address of the membership flow's session.
    bool farAddress(rtmfpgroup::WireAddress* out) const;

    // Socket addresses the membership flow's session may try (relay
    // addresses, origin 3, 5 s later); nothing once the flow has a session.
    void addCandidates(const std::vector<rtmfpgroup::WireAddress>& addresses);
    // Takes an incoming membership flow (once).
    bool adopt(RtmfpRecvFlow* flow);
    bool adoptRouting(RtmfpRecvFlow* flow);
    void removeRouting(RtmfpRecvFlow* flow);
    // The membership flow may send: the join, then hello and the mode.
    bool onWritable(RtmfpSendFlow* flow);
    void onMembershipMessage(const uint8_t* bytes, size_t length);
    void sendReport(bool full);
    void sendMode();
    bool sendNotNeeded();
    uint32_t lastNotNeededSent() const { return m_lastNotNeededSent; }
    bool sendRouted(const uint8_t* bytes, size_t length, int32_t deadline);
    // Grant cycle answers: serve the peer's object requests (opening the
    // replication flow), or stop and deny those pending.
    void grant();
    void revoke();

    // The link's side of posting.
    GroupPostingLink* posting() const { return m_posting; }
    // The link's side of object replication.
    GroupReplicationLink* replication() const { return m_replication; }
    // A new outgoing flow of the type, kind and priority, as the return
    // flow of 'along' (by default the peer's membership flow); null without
    // it, or while closing.
    RtmfpSendFlow* openReturnFlow(int type, uint32_t kind, int priority, RtmfpRecvFlow* along = nullptr);
    // A neighbour's swarm control flow, kept until its first message (the
    // announcement) says which swarm it belongs to.
    bool adoptSwarmFlow(RtmfpRecvFlow* flow);
    void onSwarmFlowMessage(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length);
    void dropSwarmFlow(RtmfpRecvFlow* flow);
    size_t pendingSwarmFlows() const { return m_pendingSwarmFlows.size(); }

    void close();

private:
    GroupMemberLink(GroupCore* group, const GroupBytes& peerId);
    RtmfpSendFlow* newFlow(int type, uint32_t kind, int priority);
    void tryJoined();
    void sendHelloAndMode();
    void processReport(const uint8_t* bytes, size_t length);
    static void joinLimitFired(RtmfpTimer* timer, int32_t now, RtmfpObject* link);

    GroupCore* m_group;
    GroupBytes m_peerId;
    RtmfpUInt256 m_address;
    RtmfpSendFlow* m_membershipFlow = nullptr;
    RtmfpRecvFlow* m_incomingMembershipFlow = nullptr;
    uint32_t m_lastNotNeededSent;
    uint32_t m_joinedAt;
    RtmfpSendFlow* m_routingFlow = nullptr;
    std::vector<RtmfpRecvFlow*> m_incomingRouting;
    rtmfpgroup::WireAddress m_observed;
    uint32_t m_grantLottery = uint32_t(-1);
    uint16_t m_flags = 0;
    RtmfpTimer* m_joinTimer = nullptr;
    GroupPostingLink* m_posting = nullptr;
    GroupReplicationLink* m_replication = nullptr;
    std::vector<RtmfpRecvFlow*> m_pendingSwarmFlows;
};
