#pragma once
// A session of the instance's table: one peer-to-peer session with a far
// endpoint, from its opening handshake to its removal.
//
// Opening: an initiator sends IHello to each target address on every
// interface (at 0, 1.5, 4.5, 9, 15 s … of its own timer), takes the RHello
// whose certificate satisfies its endpoint discriminator, sends IIKeying
// (resent on the same schedule, rebuilt on a Cookie Change) and opens on
// the RIKeying's keys; packets that come before the keys are held (twelve
// at most) and read once it opens. A responder is made open from an
// accepted IIKeying and answers with RIKeying, again for a repeated IIKeying.
// The opening is given 95 s.
//
// Open: the chunk walk of arriving packets (the mode check, the round-trip
// estimate, the time-critical marks, Ping and Ping Reply, the close chunks;
// the chunks of flows are checked and, with no flow to take them, passed
// over), the address check of a packet from a new source (a signed Ping,
// at most one a second), the retransmission timer with its limit,
// keepalive from the last receive, the idle linger while nothing holds the
// session, and the window arithmetic the flows' acknowledgements drive.
//
// Closing: near-close repeats a Close Request every 5 s for the near-close
// duration, far-close lingers 19 s, the other ends remove the session at
// once.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/session/RtmfpSessionBase.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTiming.h"

#include <cstdint>

class RtmfpCertificate;
class RtmfpCryptoAdapter;
class RtmfpCookieChangeRecord;
class RtmfpInitiatorKeyingRecord;
class RtmfpJob;
class RtmfpList;
class RtmfpIntMap;
class RtmfpPendingResponder;
class RtmfpRecvFlow;
class RtmfpRIKeyingRecord;
class RtmfpSendFlow;
class RtmfpSendFragment;
struct RtmfpUserDataHeader;
class RtmfpSessionStep;
class RtmfpSessionTimer;
class RtmfpTimerBase;

class RtmfpSession final : public RtmfpSessionBase {
public:
    enum State : int {
        kNew = -1,
        kIHelloSent = 1,
        kKeying = 2,
        kOpen = 3,
        kFailed = 4,
        kNearClose = 5,
        kFarClose = 6,
        kClosed = 7,
    };
    enum Flag : uint32_t {
        kFlagOpened = 0x0001,
        kFlagRttSampled = 0x0002,
        kFlagInitiator = 0x0004,
        kFlagClosing = 0x0008,
        kFlagCleanedUp = 0x0010,
        kFlagAddressRegistered = 0x0020,
        kFlagKeepaliveOutstanding = 0x0040,
        kFlagAwaitingProgress = 0x0080,
        kFlagAckNow = 0x0100,
        kFlagAckOwed = 0x0200,
        kFlagLossDetected = 0x0400,
        kFlagKeyingAcceptable = 0x0800,
        kFlagDiscriminatorByRule = 0x1000,
        kFlagProbeOutstanding = 0x2000,
    };
    // close(kind): 0 this end closes, 1 answers the peer's Close Request, 2
    // aborts, 3 is the peer's Close Acknowledgement.
    enum CloseKind : int { kCloseLocal = 0, kCloseFar = 1, kCloseAbort = 2, kCloseAcknowledged = 3 };

    static constexpr int32_t kHelloPeriod = 1500;
    static constexpr int32_t kOpeningLimit = 95000;
    static constexpr int32_t kFarCloseLinger = 19000;
    static constexpr int32_t kCloseRequestPeriod = 5000;
    static constexpr int32_t kTimeCriticalWindow = 800;
    static constexpr int kMaxHelloTargets = 24;
    static constexpr int kMaxEarlyPackets = 12;
    static constexpr uint32_t kEchoLifetime = 32000;
    static constexpr uint32_t kCheckLifetimeSeconds = 132;
    // Chunk bytes of one packet of a sending turn.
    static constexpr uint32_t kPacketBudget = 1195;
    // Data packets may go while fewer than this many were sent since the
    // last acknowledgement arrived, one more after it: at most 6.
    static constexpr uint32_t kMaxBurst = 5;
    static constexpr int32_t kAckDelay = 200;
    static constexpr uint32_t kLossMisses = 3;
    static constexpr int kAckPriority = 3;
    // Receiving flows a peer may open on one session at a time; past them
    // a new flow's data is passed over (not acknowledged).
    static constexpr int32_t kMaxReceivingFlows = 4096;

    explicit RtmfpSession(RtmfpInstance* instance);
    ~RtmfpSession() override;

    uint32_t id() const { return m_id; }
    // The slot the instance's table put the session in.
    void setId(uint32_t id) { m_id = id; }
    int state() const { return m_state; }
    uint32_t flags() const { return m_flags; }
    bool isResponder() const { return !(m_flags & kFlagInitiator); }
    uint32_t farSessionId() const { return m_farSessionId; }
    const RtmfpSocketAddress& farAddress() const { return m_farAddress; }
    int32_t interfaceSlot() const { return m_slot; }
    const RtmfpCertificate* farCertificate() const { return m_farCertificate; }
    RtmfpSessionCrypto* keys() const { return m_keys; }
    const RtmfpBuffer* tag() const { return m_tag; }
    const RtmfpBuffer& discriminator() const { return m_discriminator; }
    const RtmfpBuffer& cookie() const { return m_cookie; }
    const RtmfpBuffer* ownComponent() const { return m_ownComponent; }
    const RtmfpBuffer& farComponent() const { return m_farComponent; }
    int32_t activityTime() const { return m_activityTime; }
    int32_t lastReceiveTime() const { return m_lastReceiveTime; }
    bool closing() const { return m_flags & kFlagClosing; }
    int closeKind() const { return m_closeKind; }
    uint32_t pingsReceived() const { return m_pingsReceived; }
    uint32_t probesSent() const { return m_probesSent; }
    const RtmfpRttEstimate& rtt() const { return m_rtt; }
    const RtmfpCongestionWindow& window() const { return m_window; }
    uint32_t bytesInFlight() const { return m_bytesInFlight; }
    int32_t fragmentsInFlight() const { return m_inFlight.count(); }
    uint64_t transmissionRound() const { return m_round; }
    uint32_t burstCount() const { return m_burst; }
    // The retransmission limit and the keepalive interval of this session;
    // a new keepalive interval makes the keepalive timer look at once.
    void setTimeout(int32_t ms) { m_retransmitLimit = ms; }
    void setKeepalive(int32_t ms);
    int32_t timeout() const { return m_retransmitLimit; }
    int32_t keepalive() const { return m_keepaliveInterval; }
    int32_t helloTargetCount() const;
    int32_t earlyPacketCount() const;

    int service(int32_t interfaceSlot, int32_t interfaceId, int priority) override;
    RtmfpSessionCrypto* encryptionContext() override;
    bool preparePacket(RtmfpPacket& packet) override;
    void onPacket(const RtmfpSocketAddress& from, uint32_t sessionId, int32_t interfaceSlot) override;
    void holdEarlyPacket(const RtmfpSocketAddress& from, int32_t interfaceSlot, const uint8_t* datagram, size_t length) override;

    // Holders (the flows that use the session): when the last lets go of an
    // open session the idle linger starts; an opening one is aborted.
    void hold() { ++m_holders; }
    void letGo();
    int32_t holders() const { return m_holders; }

    // The session's sending flows by flow id, their index here: addFlow
    // gives the flow its id (false when the table cannot take it);
    // flowEnded frees the entry when it still holds that flow. The walk
    // hands them their acknowledgements and exception reports.
    bool addFlow(RtmfpSendFlow* flow);
    void flowEnded(RtmfpSendFlow* flow, uint32_t flowId);
    RtmfpSendFlow* sendingFlow(uint32_t flowId) const;

    // Sending turns. A flow with something to send joins the queue of its
    // priority (once) and the session asks the interface for a turn while
    // the congestion window has room; each turn sends one packet: the owed
    // acknowledgements and the data of the first flow of that queue that
    // has any, which then goes to the back of the queue.
    bool enqueueFlow(RtmfpSendFlow* flow);
    bool isQueued(const RtmfpSendFlow* flow) const;
    // The fragments sent and not yet acknowledged, in sending order.
    void addInFlight(RtmfpSendFragment* fragment);
    void removeInFlight(RtmfpSendFragment* fragment);
    // The deadline is now + ERTO: a timer is started, or moved earlier.
    void armRetransmitTimer();
    // A chunk of its own in a packet of its own (a Buffer Probe, an
    // exception report) under the session's keys.
    bool sendSingleChunk(uint8_t type, const uint8_t* value, size_t length);

    // Receiving flows by the sender's flow id. A flow that owes an
    // acknowledgement is scheduled: at once on a turn of priority 3 when
    // the session acknowledges at once, else after 200 ms.
    RtmfpRecvFlow* receivingFlow(uint64_t flowId) const;
    int32_t receivingFlowCount() const;
    void scheduleAcknowledgement(RtmfpRecvFlow* flow);
    bool owesAcknowledgement(const RtmfpRecvFlow* flow) const;
    // The flow's linger ended: the session forgets its id.
    void forgetReceivingFlow(RtmfpRecvFlow* flow);

    // Initiator. startInitiator works only on a new session; IHello then
    // goes to each target on every interface, the first after 'firstDelay'.
    bool startInitiator(const RtmfpBuffer& discriminator);
    bool addHelloTarget(const RtmfpSocketAddress& address, int32_t firstDelay);
    // Both, the first IHello at once.
    bool openTo(const RtmfpBuffer& discriminator, const RtmfpSocketAddress& address);
    // A Redirect for this session's tag: its addresses become targets (the
    // redirecting one when it names none), up to 24 in all.
    bool sendHelloTo(const RtmfpSocketAddress& from, const RtmfpList& addresses);
    bool matchesAddress(const RtmfpSocketAddress& address) const;
    bool isHeadingFor(const RtmfpSocketAddress& address) const;
    // The RHello for this session's tag; true when the keying step was
    // posted.
    bool onResponderHello(const uint8_t* cookie, size_t cookieLength, const uint8_t* certificate, size_t certificateLength,
                          const RtmfpSocketAddress& from, int32_t slot);
    // Jobs 1, 2, 7, 8, 9, 10 and 14.
    void buildInitiatorKeying(RtmfpInitiatorKeyingRecord* record);
    void sendInitiatorKeying(RtmfpInitiatorKeyingRecord* record);
    void completeInitiatorKeys(RtmfpRIKeyingRecord* record);
    void openAsInitiator(RtmfpRIKeyingRecord* record);
    void rebuildInitiatorKeying(RtmfpCookieChangeRecord* record);
    void resendInitiatorKeying(RtmfpCookieChangeRecord* record);
    void notifyAddressChange();

    // Responder: takes over the accepted IIKeying's keys and answers with
    // RIKeying.
    bool openAsResponder(RtmfpPendingResponder* job);
    // True when the IIKeying repeats the one that opened this responder
    // session; its stored RIKeying then goes again.
    void buildResponderKeying(RtmfpSessionStep* step);
    void sendResponderKeying(RtmfpSessionStep* step);
    bool onRepeatedInitiatorKeying(const RtmfpCertificate* certificate, uint32_t initiatorSessionId, const uint8_t* component,
                                   size_t componentLength);

    // An empty Ping that expects a reply (the retransmission timer runs);
    // 'activity' says whether sending it postpones the idle sweep.
    bool probe(bool activity = true);
    // A flow of priority above 3 sends time-critical data: the session
    // counts among the instance's time-critical senders until 800 ms pass
    // without another note.
    void noteTimeCriticalSending(int32_t now);
    void close(int kind);

    // The timer handlers, by the clock of their firing.
    void retransmitTimerFired(int32_t now);
    void keepaliveTimerFired(int32_t now);
    void idleTimerFired();
    void closeTimerFired();
    void nearCloseTimerFired();
    void openingTimerFired();
    void timeCriticalTimerFired(RtmfpSessionTimer* timer, int32_t now);
    void helloTimerFired(RtmfpSessionTimer* timer);
    void keyingTimerFired(RtmfpSessionTimer* timer);
    void ackTimerFired(int32_t now);

private:
    // What the walk of one packet learnt of its data and acknowledgements.
    struct PacketData {
        bool accepted = false;
        uint32_t flowId = 0;
        uint64_t sequence = 0;
        uint64_t forward = 0;
        bool acknowledged = false;
        uint64_t highestRound = 0;
    };

    bool queueChunk(uint8_t type, const RtmfpBuffer& value, bool startup, bool activity);
    bool queueChunkTo(uint8_t type, const uint8_t* value, size_t length, const RtmfpSocketAddress& to, int32_t slot);
    bool buildIIKeying(const RtmfpBuffer& cookie, const RtmfpBuffer& component, RtmfpBuffer& out) const;
    bool copyInto(RtmfpBuffer*& slot, const RtmfpBuffer& bytes);
    void startKeyingTimer();
    bool sendIHello(const RtmfpSocketAddress& target);
    void replayEarlyPackets();
    void discard(RtmfpJob* job);
    void startOpenTimers();
    void registerOpenAddress();

    // The walk's single chunks; false stops the packet.
    bool onResponderKeying(const uint8_t* value, size_t length);
    bool onCookieChange(const uint8_t* value, size_t length);
    bool onForwardedIHello(const uint8_t* value, size_t length);
    bool onPing(const uint8_t* value, size_t length);
    bool onPingReply(const uint8_t* value, size_t length, const RtmfpSocketAddress& from, int32_t slot);
    bool onCloseChunk(bool acknowledgement, const RtmfpSocketAddress& from, int32_t slot);
    bool onBufferProbe(const uint8_t* value, size_t length);
    bool onFlowChunk(uint8_t type, const uint8_t* value, size_t length, PacketData& data);
    bool onUserData(const uint8_t* value, size_t length, bool next, PacketData& data);
    RtmfpRecvFlow* makeReceivingFlow(const RtmfpUserDataHeader& header);
    void afterChunks(const PacketData& data, uint32_t bytesBefore);

    // Sending turns.
    bool writeOwedAcknowledgements(RtmfpPacket& packet);
    void onAcknowledgementsProcessed(uint64_t highestRound, uint32_t bytesBefore);
    void requestTransmit();
    RtmfpCongestionWindow::Traffic traffic() const;
    // Closing: the in-flight list, the queues and the owed acknowledgements
    // emptied, the receiving flows closed and forgotten, the sending flows
    // told.
    void endFlows();
    void closeReceivingFlows();
    void receivingFlowsInto(RtmfpList& out) const;
    void noteReceived(const RtmfpPacket& packet, int32_t now);
    void sendAddressCheck(const RtmfpSocketAddress& to, int32_t slot);
    bool makeCheckMac(const uint8_t head[5], const RtmfpSocketAddress& address, uint8_t out[32]) const;
    void moveTo(const RtmfpSocketAddress& address, int32_t slot);

    void onRetransmitTimeout();
    void sendKeepalive();
    void markTimeCritical(RtmfpSessionTimer*& timer, int32_t& time, bool sending, int32_t now);
    RtmfpSessionTimer* startTimer(int kind, int32_t delay, int32_t period);
    static void stopTimer(RtmfpSessionTimer*& timer);
    void finalCleanup();
    void forget();

    RtmfpCryptoAdapter* m_crypto;
    uint32_t m_id = 0;
    int m_state = kNew;
    uint32_t m_flags = kFlagKeyingAcceptable;
    int m_closeKind = -1;
    int32_t m_holders = 0;
    uint32_t m_farSessionId = 0;
    RtmfpSocketAddress m_farAddress;
    int32_t m_slot = -1;

    // Timing copied from the instance.
    int32_t m_retransmitLimit;
    int32_t m_idleLinger;
    int32_t m_nearCloseDuration;
    int32_t m_keepaliveInterval;
    RtmfpRttEstimate m_rtt;
    RtmfpCongestionWindow m_window;
    uint32_t m_bytesInFlight = 0;

    int32_t m_activityTime;
    int32_t m_lastReceiveTime;
    // Timestamps in 4 ms ticks: the last sent (-1: none), the last echo
    // sent, the peer's last and when it came, the last echo received.
    int32_t m_lastTimestampSent = -1;
    int32_t m_lastEchoSent = -1;
    int32_t m_peerTimestamp = -1;
    int32_t m_peerTimestampTime = 0;
    int32_t m_lastEchoReceived = -1;

    uint32_t m_lastAddressCheck = 0;
    uint32_t m_lastCheckCounter = 0;
    bool m_checkAccepted = false;

    int32_t m_criticalSendTime = 0;
    int32_t m_criticalReceiveTime = 0;
    RtmfpSessionTimer* m_criticalSendTimer = nullptr;
    RtmfpSessionTimer* m_criticalReceiveTimer = nullptr;

    RtmfpSessionTimer* m_retransmitTimer = nullptr;
    int32_t m_retransmitDeadline = 0;
    int32_t m_unansweredSince = 0;
    RtmfpSessionTimer* m_keepaliveTimer = nullptr;
    RtmfpSessionTimer* m_idleTimer = nullptr;
    RtmfpSessionTimer* m_nearCloseTimer = nullptr;
    RtmfpSessionTimer* m_closeTimer = nullptr;
    RtmfpSessionTimer* m_openingTimer = nullptr;

    // Opening.
    RtmfpBuffer* m_tag = nullptr;
    RtmfpBuffer m_discriminator;
    RtmfpList* m_helloTargets = nullptr;
    RtmfpList* m_helloTimers = nullptr;
    RtmfpBuffer m_cookie;
    RtmfpCertificate* m_farCertificate = nullptr;
    RtmfpSessionCrypto* m_keys = nullptr;
    RtmfpBuffer* m_ownComponent = nullptr;
    RtmfpBuffer m_farComponent;
    // The IIKeying (initiator) or RIKeying (responder) body that is resent;
    // its timer carries a copy, so a replaced body stops the old one.
    RtmfpBuffer* m_retransmitBody = nullptr;
    RtmfpSessionTimer* m_keyingTimer = nullptr;
    bool m_keysCompleted = false;
    RtmfpList* m_earlyPackets = nullptr;

    uint32_t m_pingsReceived = 0;
    uint32_t m_probesSent = 0;
    RtmfpList* m_sendingFlows = nullptr;

    // Sending turns.
    RtmfpList m_sendQueues[8];
    RtmfpList m_inFlight;
    uint64_t m_round = 1;
    uint32_t m_burst = 0;
    // When the peer's last time-critical-reverse mark came (-1: none in
    // the last 800 ms), held at most 1600 ms behind the clock.
    int32_t m_reverseCriticalTime = 0;
    bool m_reverseCriticalSeen = false;

    // Receiving flows and the ones owing an acknowledgement.
    RtmfpIntMap* m_receivingFlows = nullptr;
    RtmfpList m_owingAcks;
    RtmfpSessionTimer* m_ackTimer = nullptr;
    int32_t m_ackTimerBase = 0;
};
