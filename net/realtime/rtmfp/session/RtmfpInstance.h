#pragma once
// The root object of the peer-to-peer protocol library: one per connection.
// It owns the interfaces, the session table (slot index = session id; id 0
// is the startup session), the maps that tie tags, endpoint discriminators
// and addresses to sessions, the timers, the packet state and the
// responder's cookies. It does no input or output and starts no thread: the
// host feeds it datagrams, asks it how long to sleep, runs its timers and
// completes the jobs it posts, all on one thread.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpResponderCookies.h"
#include "net/realtime/rtmfp/session/RtmfpSleepContract.h"

#include <cstddef>
#include <cstdint>

class RtmfpBuffer;
class RtmfpCryptoAdapter;
class RtmfpFlowListener;
class RtmfpFlowMetadataCodec;
class RtmfpForwardingDelegate;
class RtmfpInterface;
class RtmfpJob;
class RtmfpList;
class RtmfpMap;
class RtmfpPendingResponder;
class RtmfpPlatform;
class RtmfpSendFlow;
class RtmfpSession;
class RtmfpSocketAddress;
class RtmfpTimer;
class RtmfpTimerList;
class StartupSession;
struct RtmfpIHello;
struct RtmfpIIKeying;
struct RtmfpRHello;
struct RtmfpBytesView;

// The timing every new session copies.
struct RtmfpSessionTiming {
    static constexpr int32_t kDefaultTimeout = 120000;
    static constexpr int32_t kDefaultKeepalive = 3600000;
    int32_t sessionTimeout = kDefaultTimeout;
    int32_t idleFlowless = 300000;
    int32_t nearClose = 90000;
    int32_t keepalivePeriod = kDefaultKeepalive;
};

class RtmfpInstance : public RtmfpObject {
public:
    static constexpr int32_t kIdleSweepDelay = 3600000;
    static constexpr int32_t kIdleSweepPeriod = 5000;
    static constexpr int kResponsePriority = 3;

    // Null when one of the four is missing or the random source cannot give
    // the cookie secret and tag: a connect then fails instead of the
    // process. The instance does not own the four.
    static RtmfpInstance* create(RtmfpPlatform* platform, RtmfpForwardingDelegate* forwardingDelegate, RtmfpCryptoAdapter* crypto,
                                 RtmfpFlowMetadataCodec* metadataCodec, uint32_t seed = 1);
    ~RtmfpInstance() override;

    RtmfpPlatform* platform() const { return m_platform; }
    RtmfpCryptoAdapter* crypto() const { return m_crypto; }
    RtmfpFlowMetadataCodec* metadataCodec() const { return m_metadataCodec; }
    RtmfpForwardingDelegate* forwardingDelegate() const { return m_forwardingDelegate; }
    StartupSession* startupSession() const { return m_startupSession; }
    RtmfpPacket& packet() { return m_packet; }
    const RtmfpResponderCookies& cookies() const { return m_cookies; }
    // The one buffer the receiving flows join multi-fragment messages in.
    RtmfpBuffer& reassemblyBuffer() { return m_reassembly; }
    // The listener offered a new receiving flow that neither the groups
    // engine nor a return flow claims (at first one that takes nothing);
    // null is refused.
    RtmfpFlowListener* flowListener() const { return m_flowListener; }
    bool setFlowListener(RtmfpFlowListener* listener);
    // The listener offered every new receiving flow whose metadata the codec
    // reads as a group type code; without one (null) such flows are refused.
    RtmfpFlowListener* groupListener() const { return m_groupListener; }
    void setGroupListener(RtmfpFlowListener* listener) { m_groupListener = listener; }

    // Interfaces, addressed by slot index.
    int32_t addInterface(int32_t hostId);
    bool hasInterface(int32_t slot) const;
    RtmfpInterface* interfaceAt(int32_t slot) const;
    const RtmfpList& interfaces() const { return *m_interfaces; }
    // Runs the interface's send pass; true while data remains queued.
    bool onInterfaceWritable(int32_t slot);
    bool requestTurn(int32_t slot, RtmfpObject* session, int priority);

    void onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& from, int32_t slot);

    // Time: the host sleeps at most sleepTime(1) ms, then runs the timers.
    int32_t now() const;
    int32_t sleepTime(bool armWait);
    int runTimers();
    RtmfpTimerList* timers() const { return m_timers; }
    uint32_t secondsTick() const { return m_secondsTick; }
    int32_t lastSendTime() const { return m_lastSendTime; }
    // A send that counts as activity (postpones the idle sweep).
    void noteSendActivity() { m_sendActivity = true; }

    // Events and jobs.
    void postEvent(int code, RtmfpJob* job, bool keepPending);
    void completeJob(int type, RtmfpJob* job);
    bool isPending(const RtmfpJob* job) const;
    int32_t pendingCount() const;

    // The session table.
    RtmfpSession* createSession();
    void removeSession(uint32_t id);
    RtmfpSession* sessionAt(uint32_t id) const;
    int32_t sessionCount() const;

    // Opening sessions by initiator tag and by endpoint discriminator;
    // established ones by far address and discriminator.
    RtmfpBuffer* makeInitiatorTag(RtmfpSession* session);
    RtmfpSession* findOpeningSession(const uint8_t* tag, size_t length) const;
    void forgetTag(const RtmfpBuffer* tag, RtmfpSession* session);
    bool addAddressSession(RtmfpSession* session, const RtmfpSocketAddress& address);
    void removeAddressSession(RtmfpSession* session, const RtmfpSocketAddress& address);
    RtmfpSession* sessionForAddress(const RtmfpSocketAddress& address) const;
    bool addEndpointSession(RtmfpSession* session, const RtmfpBuffer& discriminator);
    void removeEndpointSession(RtmfpSession* session, const RtmfpBuffer& discriminator);
    RtmfpSession* findSessionFor(const RtmfpBuffer& discriminator) const;
    RtmfpSession* findSessionFor(const RtmfpList& addresses) const;
    bool setOpeningEndpoint(const RtmfpBuffer& discriminator, RtmfpSession* session);
    RtmfpSession* findOpeningEndpoint(const RtmfpBuffer& discriminator) const;
    void forgetOpeningEndpoint(const RtmfpBuffer& discriminator, RtmfpSession* session);
    // The initiator session sending IHellos or keying to the address.
    RtmfpSession* findOpeningTo(const RtmfpSocketAddress& address) const;

    // Sending flows still choosing their session (held here): each hears
    // of every session that opens, and of every session that closes.
    void addWaitingFlow(RtmfpSendFlow* flow);
    void removeWaitingFlow(RtmfpSendFlow* flow);
    int32_t waitingFlowCount() const;
    void sessionOpened(RtmfpSession* session);
    // An opening session heard from the peer of that identity at that
    // address; 'existing' is a session already known for it, or null.
    void sessionLearnedPeer(RtmfpSession* session, RtmfpSession* existing, const RtmfpBuffer& identity, const RtmfpSocketAddress& from);
    void sessionClosing(RtmfpSession* session);

    // Sessions that sent, or received, time-critical data in the last
    // 800 ms.
    int32_t timeCriticalSenders() const { return m_timeCriticalSenders; }
    int32_t timeCriticalReceivers() const { return m_timeCriticalReceivers; }
    void adjustTimeCritical(bool sending, int32_t delta) { (sending ? m_timeCriticalSenders : m_timeCriticalReceivers) += delta; }

    // Every open session sends an empty Ping (the local address changed).
    void probeOpenSessions();

    // The responder's side of the handshake (the startup session decodes).
    bool onIHello(const RtmfpIHello& hello, const RtmfpSocketAddress& from, int32_t slot, bool forwarded);
    bool onRHello(const RtmfpRHello& hello, const RtmfpSocketAddress& from, int32_t slot);
    bool onRedirect(const RtmfpBytesView& tag, const RtmfpList& destinations, const RtmfpSocketAddress& from);
    bool onIIKeying(const RtmfpIIKeying& keying, const uint8_t* chunk, size_t chunkLength, const RtmfpSocketAddress& from, int32_t slot);
    void runResponderKeying(RtmfpPendingResponder* job);
    void runResponderSession(RtmfpPendingResponder* job);

    // Timing copied by new sessions; 0 restores a default.
    const RtmfpSessionTiming& sessionTiming() const { return m_timing; }
    void setSessionTimeout(int32_t ms) { m_timing.sessionTimeout = ms ? ms : RtmfpSessionTiming::kDefaultTimeout; }
    void setKeepalivePeriod(int32_t ms) { m_timing.keepalivePeriod = ms ? ms : RtmfpSessionTiming::kDefaultKeepalive; }

    // Closing: sessions close with the reason; event 13 follows once they
    // and the startup session's queue are gone.
    void close(int reason);
    bool isClosing() const { return m_closing; }
    bool closeReported() const { return m_closeReported; }
    void checkCloseFinished();

    uint32_t seed() const { return m_seed; }

private:
    RtmfpInstance(RtmfpPlatform* platform, RtmfpForwardingDelegate* forwardingDelegate, RtmfpCryptoAdapter* crypto,
                  RtmfpFlowMetadataCodec* metadataCodec, uint32_t seed);
    bool start();
    static void onSecondsTick(RtmfpTimer* timer, int32_t now, RtmfpObject* argument);
    static void onIdleSweep(RtmfpTimer* timer, int32_t now, RtmfpObject* argument);
    void idleSweep(RtmfpTimer* timer, int32_t now);
    bool answerCookieChange(const RtmfpIIKeying& keying, const RtmfpSocketAddress& from, int32_t slot);

    RtmfpPlatform* m_platform;
    RtmfpForwardingDelegate* m_forwardingDelegate;
    RtmfpCryptoAdapter* m_crypto;
    RtmfpFlowMetadataCodec* m_metadataCodec;
    uint32_t m_seed;
    RtmfpList* m_interfaces;
    RtmfpList* m_sessions;
    RtmfpMap* m_openingByTag;
    RtmfpMap* m_openingByEndpoint;
    RtmfpMap* m_sessionsByAddress;
    RtmfpMap* m_sessionsByEndpoint;
    RtmfpTimerList* m_timers;
    RtmfpList* m_pendingJobs;
    // The job whose step runs, and whether it posted its successor.
    RtmfpJob* m_completing = nullptr;
    bool m_successorPosted = false;
    StartupSession* m_startupSession;
    RtmfpResponderCookies m_cookies;
    uint32_t m_secondsTick = 0;
    RtmfpTimer* m_secondsTimer = nullptr;
    RtmfpTimer* m_idleSweepTimer = nullptr;
    RtmfpPacket m_packet;
    RtmfpBuffer m_reassembly;
    RtmfpFlowListener* m_flowListener;
    RtmfpFlowListener* m_groupListener = nullptr;
    RtmfpList* m_waitingFlows;
    int32_t m_lastSendTime = 0;
    bool m_sendActivity = false;
    RtmfpSessionTiming m_timing;
    int32_t m_timeCriticalSenders = 0;
    int32_t m_timeCriticalReceivers = 0;
    RtmfpSleepContract m_sleep;
    bool m_closing = false;
    bool m_closeReported = false;
    bool m_destroying = false;
};
