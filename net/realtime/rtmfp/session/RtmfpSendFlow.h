#pragma once
// The sending end of one flow: messages cut into numbered fragments, sent
// in User Data (0x10) and Next User Data (0x11) chunks, kept until
// acknowledged, and abandoned when their message's deadline passes (the
// receiver learns of that through the forward sequence number, an empty
// abandoned chunk when nothing else goes). Acknowledgements in both forms
// remove fragments by walking the queue between the acknowledged ends; a
// chunk with an end past 64 bits is refused whole. While the receiver's
// window is closed, Buffer Probes go at 0, 1000, 1414, 1999 … ms, at most
// 60 s apart and never closer than the session's retransmission timeout.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/session/RtmfpFlow.h"

struct RtmfpAckChunk;
class RtmfpPacket;
class RtmfpSendFlow;

// Shared by the fragments of one message; -2 means no limit.
class RtmfpMessageLimits : public RtmfpObject {
public:
    static constexpr int32_t kNoLimit = -2;
    RtmfpMessageLimits(int32_t startWithin, int32_t finishWithin) : startWithin(startWithin), finishWithin(finishWithin) {}
    int32_t startWithin;
    int32_t finishWithin;
    bool abandoned = false;
};

class RtmfpSendFragment : public RtmfpObject {
public:
    RtmfpSendFragment(uint64_t sequence, uint8_t flags, RtmfpMessageLimits* limits, int32_t queued);
    ~RtmfpSendFragment() override;

    RtmfpBuffer data;
    uint64_t sequence;
    uint8_t flags;
    RtmfpMessageLimits* limits;
    int32_t queued;
    int32_t firstSent;
    uint32_t transmissions = 0;
    bool inFlight = false;
    bool abandonCounted = false;
    // While in flight on a session: the flow it belongs to (not held: the
    // flow takes its fragments out before it goes), the session's
    // transmission round of the last send, the acknowledgements that passed
    // it by, and its handle in the session's in-flight list.
    RtmfpSendFlow* flow = nullptr;
    uint64_t round = 0;
    uint32_t misses = 0;
    int32_t inFlightHandle = 0;
};

class RtmfpSendFlow final : public RtmfpFlow {
public:
    // sendDue's answers.
    enum SendResult : int { kNothing = 0, kNoRoom = 1, kWrote = 2 };
    static constexpr uint32_t kFragmentBytes = 1164;
    static constexpr uint32_t kInitialWindow = 65536;
    static constexpr int32_t kProbeStart = 1000;
    static constexpr int32_t kProbeCeiling = 60000;
    static constexpr uint8_t kOptionReturnFlow = 0x0a;
    static constexpr int32_t kLinger = 130000;

    RtmfpSendFlow(RtmfpInstance* instance, uint32_t bufferCapacity, int priority);
    ~RtmfpSendFlow() override;

    bool isOpen() const override { return m_open; }
    // Marks the end: the last unsent fragment becomes final, or an empty
    // final abandoned one is queued.
    void close() override;
    void onAddressChanged() override;
    double defaultDeliveryRatio() const override;

    void setFlowId(uint32_t id) { m_flowId = id; }
    uint32_t flowId() const { return m_flowId; }
    int priority() const { return m_priority; }

    // One message; 'limits' may be null. False when the flow is closed,
    // when its session is not open, or when bytes are missing for a length.
    bool write(const uint8_t* bytes, size_t length, int32_t startWithin = RtmfpMessageLimits::kNoLimit,
               int32_t finishWithin = RtmfpMessageLimits::kNoLimit);
    // Abandons the messages of queued fragments: all with 0, else those
    // queued more than that many ms ago.
    void abandonQueued(int32_t olderThan);
    // Only while nothing was sent: appends an option (length, type, value).
    bool addOption(uint64_t type, const uint8_t* value, size_t length);
    // Return Flow Association naming 'receivingFlowId'.
    bool associateReturn(uint64_t receivingFlowId);

    // Choosing a session while unbound. With a peer identity (the far
    // end's endpoint discriminator) the one session opening to it is a
    // candidate and gets the addresses as IHello targets, the n-th after
    // firstDelay + n × delayStep; without one each address not yet tried
    // gets a session of its own (the one already heading for it, else a
    // new one), the delay growing by delayStep. An open session for the
    // identity, or for one of the addresses, is taken at once. The flow
    // binds to the first candidate that opens, or to a session that opens
    // to its peer; when its last candidate closes, the flow closes and its
    // listener hears an exception with reason 0.
    void setPeerIdentity(const uint8_t* discriminator, size_t length);
    bool addCandidates(const RtmfpList& addresses, int32_t firstDelay, int32_t delayStep);
    int32_t candidateCount() const { return m_candidates.count(); }
    // The instance's notices while the flow waits.
    void onSessionOpened(RtmfpSession* session);
    // An opening session learnt its peer: an open or keying session
    // already known for it is used instead; one still opening becomes the
    // only candidate.
    void onPeerLearned(RtmfpSession* session, RtmfpSession* existing, const RtmfpBuffer& identity, const RtmfpSocketAddress& from);
    void dropCandidate(RtmfpSession* session);
    // The receiver's exception report: the flow closes, the listener hears
    // the reason, everything queued is abandoned.
    void fail(uint32_t reason);

    // Writes what is due into the packet being built.
    int sendDue(RtmfpPacket& packet);
    // An acknowledgement for this flow; false when it is ignored or
    // refused (an end past 64 bits, a cumulative ack not yet sent). The
    // highest transmission round among the fragments it took out of flight
    // goes to 'highestRound' (left as it is when there were none).
    bool onAcknowledgement(const RtmfpAckChunk& ack, uint64_t* highestRound = nullptr);
    // The session declared the fragment with this number lost.
    void onFragmentLost(uint64_t sequence);
    // The session took the fragment out of its in-flight list as lost.
    void onLost(RtmfpSendFragment* fragment);
    // Asks the session for the queue of the flow's priority when there is
    // something the flow may send.
    void requestSchedule();
    // The session ends: the flow closes, drops what it queued and, when it
    // was open, its listener hears an exception with reason 0.
    void onSessionEnded();

    // The next Buffer Probe interval after one of 'interval' ms.
    static int32_t nextProbeInterval(int32_t interval, uint32_t retransmitTimeout);
    bool wantsProbe() const { return m_peerWindow == 0 && m_open; }
    bool probing() const { return m_probeTimer != nullptr; }
    // Closed with nothing left queued: the flow id stays reserved 130 s,
    // then the session forgets the flow.
    bool lingering() const { return m_lingering; }

    // Asks for writable notices: while the flow is open on an open
    // session and queues less than its buffer capacity, event 11 calls
    // the listener's onWritable until it asks for no more.
    void notifyWritable();
    bool writableNoticePosted() const { return m_writablePosted; }
    void onJob(int type) override;

    uint64_t nextSequence() const { return m_nextSequence; }
    uint64_t forwardSequence() const { return m_forwardSequence; }
    uint32_t peerWindow() const { return m_peerWindow; }
    uint32_t bytesInFlight() const { return m_bytesInFlight; }
    uint64_t queuedBytes() const { return m_queuedBytes; }
    int32_t queuedFragments() const { return m_queue.count(); }
    const RtmfpSendFragment* fragmentAt(int32_t index) const;
    const RtmfpBuffer& options() const { return m_options; }
    bool optionsAcknowledged() const { return m_optionsAcknowledged; }
    uint32_t fragmentSize() const;

private:
    RtmfpSendFragment* at(int32_t handle) const { return static_cast<RtmfpSendFragment*>(m_queue.get(handle)); }
    bool expired(RtmfpSendFragment* fragment, int32_t now);
    bool writeFragment(RtmfpPacket& packet, RtmfpSendFragment* fragment, bool next, bool firstOfFlow, int32_t now);
    void removeFragment(int32_t handle);
    void leaveFlight(RtmfpSendFragment* fragment);
    void considerWritable();
    void checkLinger();
    bool concerns(RtmfpSession* session) const;
    bool tried(const RtmfpSocketAddress& address) const;
    void addCandidate(RtmfpSession* session);
    void dropCandidates();
    void bind(RtmfpSession* session);
    // Frees the flow's id on its session and lets the session go.
    void endOnSession();
    static void probeFired(RtmfpTimer* timer, int32_t now, RtmfpObject* flow);
    static void lingerFired(RtmfpTimer* timer, int32_t now, RtmfpObject* flow);
    void queue(RtmfpSendFragment* fragment);

    uint32_t m_flowId = 0;
    uint32_t m_capacity;
    int m_priority;
    RtmfpBuffer m_options;
    bool m_optionsAcknowledged = false;
    bool m_anySent = false;
    bool m_anyQueued = false;
    uint32_t m_peerWindow = kInitialWindow;
    uint32_t m_bytesInFlight = 0;
    uint64_t m_nextSequence = 1;
    uint64_t m_forwardSequence = 0;
    RtmfpList m_queue;
    uint64_t m_queuedBytes = 0;
    bool m_open = true;
    bool m_closing = false;
    RtmfpTimer* m_probeTimer = nullptr;
    int32_t m_probeInterval = 0;
    RtmfpTimer* m_lingerTimer = nullptr;
    bool m_lingering = false;
    bool m_writableWanted = false;
    bool m_writablePosted = false;
    RtmfpBuffer m_identity;
    RtmfpList m_candidates;
    RtmfpList m_tried;
    bool m_waiting = false;
    bool m_holdsSession = false;
};
