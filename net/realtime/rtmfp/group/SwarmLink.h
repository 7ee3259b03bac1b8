#pragma once
// One neighbour's part in one swarm: this member's control flow to it
// (the announcement first, then availability, push requests and fetches),
// the neighbour's control flow, the data flows both ways, which residues
// the neighbour wants pushed and which this member asked it to push, and
// what the neighbour announced it has.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>

class GroupMemberLink;
class MulticastSwarm;
class RtmfpRecvFlow;
class RtmfpSendFlow;

class SwarmLink : public RtmfpObject {
public:
    static constexpr int kPriority = 1;
    static constexpr uint32_t kControlReceiveBuffer = 130048;
    static constexpr uint32_t kDataReceiveBuffer = 0xFFFC00;
    static constexpr uint32_t kPushAskedBits = 8;

    SwarmLink(MulticastSwarm* swarm, GroupMemberLink* neighbour);
    ~SwarmLink() override;

    MulticastSwarm* swarm() const { return m_swarm; }
    GroupMemberLink* neighbour() const { return m_neighbour; }
    bool closed() const { return m_closed; }
    // The control flow with the announcement on it.
    bool open();
    RtmfpSendFlow* controlFlow() const { return m_control; }
    RtmfpRecvFlow* incomingControlFlow() const { return m_incomingControl; }
    RtmfpSendFlow* dataFlow() const { return m_data; }
    RtmfpRecvFlow* incomingDataFlow() const { return m_incomingData; }
    RtmfpSendFlow* ensureDataFlow();
    // The neighbour's flows of this swarm (one each).
    bool adoptControl(RtmfpRecvFlow* flow);
    bool adoptData(RtmfpRecvFlow* flow);
    void onControlMessage(const uint8_t* bytes, size_t length);
    void onDataMessage(const uint8_t* bytes, size_t length);
    void onFlowEnded(RtmfpRecvFlow* flow);
    bool writeControl(const GroupBytes& message, int32_t startWithin, int32_t finishWithin);

    // The session's round trip and retransmission timeout (ms).
    uint32_t roundTrip() const;
    uint32_t retransmitTimeout() const;

    bool pushWanted(uint64_t index) const;
    void clearPushWanted() { m_pushWanted.clear(); }
    uint8_t pushAsked() const { return m_pushAsked; }
    void setPushAsked(uint8_t bits) { m_pushAsked = bits; }
    uint64_t lowWater() const { return m_lowWater; }
    // The last low water this member sent the peer.
    uint64_t lowWaterSent() const { return m_lowWaterSent; }
    void setLowWaterSent(uint64_t value) { m_lowWaterSent = value; }
    RtmfpRangeSet& peerHas() { return m_peerHas; }
    uint64_t lastAnnouncedCount() const { return m_lastAnnounced; }
    void setLastAnnouncedCount(uint64_t n) { m_lastAnnounced = n; }
    bool heardAvailability() const { return m_heardAvailability; }

    void close();

private:
    MulticastSwarm* m_swarm;
    GroupMemberLink* m_neighbour;
    RtmfpSendFlow* m_control = nullptr;
    RtmfpRecvFlow* m_incomingControl = nullptr;
    RtmfpSendFlow* m_data = nullptr;
    RtmfpRecvFlow* m_incomingData = nullptr;
    GroupBytes m_pushWanted;
    uint8_t m_pushAsked = 0;
    uint64_t m_lowWater = 0;
    uint64_t m_lowWaterSent = 0;
    RtmfpRangeSet m_peerHas;
    uint64_t m_lastAnnounced = 0;
    bool m_heardAvailability = false;
    bool m_closed = false;
};
