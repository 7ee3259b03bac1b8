#pragma once
// The receiving end of one flow: it records which sequence numbers arrived
// (the cumulative point, every number at or below it received or
// abandoned, and the ranges received above it), reassembles the messages
// of the fragments it keeps, hands them to the listener in order (mode 0),
// as soon as each is complete (mode 1) or not at all (mode 2, hold), and
// writes its acknowledgement: Data Acknowledgement Ranges with the buffer
// it can still take, preceded by a Flow Exception Report while the flow is
// rejected or not yet accepted.
//
// What a sender may make it hold is bounded: a fragment that would take
// the received set past 8192 ranges, or, out of order, the kept bytes past
// the capacity, is dropped unacknowledged (the sender sends it again).

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/session/RtmfpFlow.h"

class RtmfpPacket;
class RtmfpSendFlow;

class RtmfpRecvFragment : public RtmfpObject {
public:
    enum Flag : uint8_t { kFinal = 0x01, kFirst = 0x02, kLast = 0x04, kComplete = 0x08, kAbandoned = 0x10 };
    RtmfpRecvFragment(uint64_t sequence, uint8_t flags) : sequence(sequence), flags(flags) {}
    ~RtmfpRecvFragment() override;

    uint64_t sequence;
    uint8_t flags;
    RtmfpBuffer* data = nullptr;
};

class RtmfpRecvFlow final : public RtmfpFlow {
public:
    enum Mode : int { kInOrder = 0, kWhenComplete = 1, kHold = 2 };
    static constexpr int32_t kMaxReceivedRanges = 8192;
    static constexpr uint32_t kMaxBlocks = 0x3FFFFF;
    static constexpr int32_t kLinger = 120000;

    RtmfpRecvFlow(RtmfpInstance* instance, uint64_t flowId);
    ~RtmfpRecvFlow() override;

    uint64_t flowId() const { return m_flowId; }
    // The sender's metadata option (empty without one) and the local
    // sending flow its return-flow option named (null without one, or when
    // that flow is closed).
    const RtmfpBuffer& metadata() const { return m_metadata; }
    bool hasMetadata() const { return m_hasMetadata; }
    void setMetadata(const uint8_t* bytes, size_t length);
    RtmfpSendFlow* returnFlow() const;
    void setReturnFlow(RtmfpSendFlow* flow);
    bool isOpen() const override { return m_accepted; }
    // An accepted flow is rejected and its listener hears it ended (1).
    void close() override;
    void onAddressChanged() override;
    // The session closed and forgot the flow.
    void sessionEnded();

    // Only while awaiting acceptance.
    bool accept(uint32_t bufferCapacity, RtmfpObject* owner, int mode);
    // Only when accepted; a change posts event 12, which delivers what
    // became deliverable and advertises the space that freed.
    bool setDeliveryMode(int mode);
    void onJob(int type) override;
    int deliveryMode() const { return m_mode; }
    // No longer accepted; reports exception code 0: through the
    // acknowledgements of a flow never accepted, else in reports of their
    // own, at once and then every 2 × the session's retransmission timeout
    // until the flow completes or the session is no longer open. A second
    // call does nothing.
    void reject();
    bool reporting() const { return m_reportTimer != nullptr; }
    // Complete: the session forgets the flow 120 s later.
    bool lingering() const { return m_lingerTimer != nullptr; }
    bool rejected() const { return m_rejected; }
    bool awaitingAcceptance() const { return !m_accepted && !m_rejected; }
    bool complete() const { return m_complete; }
    uint32_t exceptionCode() const { return m_exceptionCode; }

    // One fragment: the wire flags, its data, its sequence number and the
    // forward sequence number it came with. True when the session should
    // acknowledge at once.
    bool take(uint8_t flags, const uint8_t* data, size_t length, uint64_t sequence, uint64_t forward);

    uint64_t cumulative() const { return m_cumulative; }
    const RtmfpRangeSet& received() const { return m_received; }
    uint64_t queuedBytes() const { return m_queuedBytes; }
    int32_t queuedFragments() const { return m_fragments.count(); }
    uint32_t bufferBlocksAvailable() const;
    // The exception report (while neither accepted nor complete) and the
    // acknowledgement, in this packet; false when the report or the
    // acknowledgement's head did not fit (that chunk rolled back). Ranges
    // that do not fit are left out.
    bool writeAcknowledgement(RtmfpPacket& packet);
    uint32_t lastAdvertisedBlocks() const { return m_lastBlocks; }

private:
    int32_t handleAt(uint64_t sequence, bool* present) const;
    RtmfpRecvFragment* at(int32_t handle) const { return static_cast<RtmfpRecvFragment*>(m_fragments.get(handle)); }
    // The run of consecutive fragments of one message that holds 'handle':
    // its first and last handles; true when it is a whole message.
    bool runOf(int32_t handle, int32_t* first, int32_t* last) const;
    void moveCumulative(uint64_t to);
    void deliver();
    // Hands the run over (unless abandoned) and removes it.
    void deliverRun(int32_t first, int32_t last);
    void removeRun(int32_t first, int32_t last);
    static void reportFired(RtmfpTimer* timer, int32_t now, RtmfpObject* flow);
    static void lingerFired(RtmfpTimer* timer, int32_t now, RtmfpObject* flow);

    uint64_t m_flowId;
    RtmfpBuffer m_metadata;
    bool m_hasMetadata = false;
    RtmfpSendFlow* m_returnFlow = nullptr;
    uint64_t m_cumulative = 0;
    RtmfpRangeSet m_received;
    RtmfpList m_fragments;
    uint64_t m_queuedBytes = 0;
    uint32_t m_capacity = 0;
    uint32_t m_lastBlocks = 0;
    int m_mode = kInOrder;
    uint64_t m_finalSequence = 0;
    uint32_t m_exceptionCode = 0;
    bool m_accepted = false;
    bool m_rejected = false;
    bool m_finalSeen = false;
    bool m_complete = false;
    bool m_ended = false;
    RtmfpTimer* m_reportTimer = nullptr;
    RtmfpTimer* m_lingerTimer = nullptr;
};
