#pragma once
// The connection adapter's library side: it owns the UDP sockets, the
// thread that runs the peer-to-peer library and the calls that reach it,
// and is the instance's host (clock, events, send turns, datagrams). The
// NetConnection side reaches it through marshalled and posted calls and
// hears of it through RtmfpConnectionOwner.
//
// States: 0 created, 1 running, 2 stopping, 3 stopped. Interfaces: 1 the
// IPv4 socket, 2 the IPv6 socket (each bound to its wildcard address and
// port 0, 262144-byte receive buffers; one that cannot be opened is left
// out), 3 the relay client's socket when the settings name a relay.

#include "net/realtime/rtmfp/calls/RtmfpCallQueue.h"
#include "net/realtime/rtmfp/calls/RtmfpLoopThread.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamMessage.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpForwardingDelegate.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"
#include "net/realtime/rtmfp/signature/StreamSync.h"
#include "net/realtime/rtmfp/turn/TurnClient.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FlowSignatureCodec;
class RtmfpFlow;
class RtmfpList;
class RtmfpMulticastSocketSet;
class RtmfpRecvFlow;
class RtmfpStreamRecord;
class RtmfpStreamSubRecord;
class RtmfpSendFlow;
class RtmfpEngine;
class RtmfpCryptoAdapter;
class RtmfpInstance;
class RtmfpRandomSource;
class RtmfpTimerBase;

class RtmfpConnectionOwner {
public:
    virtual ~RtmfpConnectionOwner() = default;
    // A status for the script side (code and level), from the RTMFP thread.
    virtual void onStatus(const char* code, const char* level) = 0;
    // A connection event (11: the groups are ready).
    virtual void onConnectionEvent(int type) = 0;
    // The sessions were probed after a network change (or the relay
    // became ready) and 5 s have passed: time to send "setPeerInfo" again.
    virtual void onSessionUpdate() = 0;
    // The writer's turn on a flow of the connection (record null) or of a
    // stream record, from the RTMFP thread: one queued outgoing message into
    // 'out', or false when none waits (wakeFlows asks again later).
    virtual bool takeOutgoing(RtmfpStreamRecord*, RtmfpStreamMessage&) { return false; }
    // A message that came in: on a flow of the server (the connect reply,
    // call replies, the server's commands) or of a stream record (its
    // 'record'), from the RTMFP thread.
    virtual void dispatchIncoming(const RtmfpStreamMessage&) {}
    // A peer opened a stream flow of its own: held until a stream record
    // takes it (attachIncomingFlow with this id).
    virtual void onIncomingPeerFlow(int32_t, uint32_t) {}
    // The flow to the server failed or ended: the connection's transport
    // has failed.
    virtual void onTransportFailed() {}
};

struct RtmfpConnectionSettings {
    // The RTMFPTURNProxy setting: a relay host (empty: none), resolved at
    // the relay port.
    std::string relayHost;
    uint16_t relayPort = 3478;
    // The transport's text behind the relay client's software name.
    std::string softwareSuffix;
};

class RtmfpConnection final : public RtmfpPlatform, public RtmfpForwardingDelegate, public TurnClientListener, public RtmfpFlowListener {
public:
    enum State : int { kCreated = 0, kRunning = 1, kStopping = 2, kStopped = 3 };
    static constexpr int32_t kSessionTimeout = 45000;
    static constexpr int32_t kKeepalivePeriod = 20000;
    static constexpr int kReceiveBuffer = 262144;
    static constexpr size_t kMaxDatagram = 5000;
    static constexpr int kGroupsReadyEvent = 11;

    // The random source (adopted; null: the system's) makes the near peer
    // ID.
    RtmfpConnection(RtmfpConnectionOwner* owner, RtmfpRandomSource* source = nullptr,
                    RtmfpConnectionSettings settings = RtmfpConnectionSettings());
    // Closes, reaps the thread and tears everything down.
    ~RtmfpConnection() override;

    // 1 when running afterwards (at once when already running), 0 when the
    // instance or the groups engine cannot be made, the thread cannot
    // start, or, for a URL naming a server, the host (at the port) does not
    // resolve. A server's flow is opened to the resolved addresses, its
    // endpoint discriminator made from the URL; the owner's queued
    // messages (the connect command first) go out on it once it is
    // writable.
    int connect(const std::string& url, const std::string& host = std::string(), uint16_t port = kDefaultServerPort);
    static constexpr uint16_t kDefaultServerPort = 1935;
    static constexpr int32_t kServerFlowTimeout = 120000;
    static constexpr int32_t kInitialServerKeepalive = 90000;
    static constexpr uint32_t kReceiveCapacity = 0xFFFC00;
    // Posted: the server accepted the connect (the owner read its reply):
    // the groups become ready (event 11) and the groups engine starts on
    // the server's return flow. False when nothing was posted.
    bool serverConnected();
    // Any thread, while running: every open flow of the adapter is offered
    // a writer's turn again (the owner queued a message). It signals the
    // connected-flows pipe, so wakes that come before the loop gets to
    // them make one check. False when not running.
    bool wakeFlows();
    // The server's peer ID (hexadecimal), stored when the server flow first
    // became writable; empty before, and without a server.
    std::string farID();
    // Marshalled: the server session's near and far nonces (hexadecimal,
    // 32 bytes each); empty without an open server session.
    std::string nearNonce() { return serverNonce(true); }
    std::string farNonce() { return serverNonce(false); }

    // Stream records (held by the adapter from their first flow until
    // closeStream or the end). Marshalled: opens the record's data flow.
    bool openStreamFlows(RtmfpStreamRecord* record);
    // Marshalled: sends one message on the record's flow of its kind
    // (opened when needed); a null record is the connection's own flow.
    // True when the flow took it. A flow not yet open on a session takes
    // nothing: messages that must wait stay in the owner's queue, which
    // the writer's turns (takeOutgoing) empty once the flow is writable.
    bool sendMessage(RtmfpStreamRecord* record, RtmfpStreamMessage message);
    // Marshalled: the held peer flow 'pending' becomes the record's
    // control flow (its owner the data sub-record, its far peer ID and
    // nonces the record's). False when no such flow waits. A null record
    // takes none: the flow is refused (the peer hears it rejected).
    bool attachIncomingFlow(RtmfpStreamRecord* record, int32_t pending);
    // Marshalled, while running: closes the record's incoming and sending
    // flows and lets it go.
    bool closeStream(RtmfpStreamRecord* record);
    // Marshalled, while running: every message the owner still queues for
    // the record (takeOutgoing) is written to its flows now, as a close
    // about to follow would otherwise lose them (a closing flow still
    // delivers what it was given). False when the loop did not run it.
    bool flushStream(RtmfpStreamRecord* record);
    // Marshalled, while running: the sub-record's sending flow (null: the
    // connection's own, the server flow) leaves the list, is closed and let
    // go; a closed server flow is no failure of the transport. False when
    // there was none.
    bool closeStreamFlow(RtmfpStreamSubRecord* sub);
    // Records attached to incoming peer flows and not closed.
    int32_t peerStreams() const { return m_peerStreams.load(); }
    // Asks the loop to stop and waits at most 3000 ms for the instance to
    // shut down; true when it did. The thread ends on its own; the
    // destructor reaps it.
    bool close();
    // Asks the loop to stop without waiting (a detached owner's close).
    void requestStop()
    {
        if (m_thread.started())
            m_thread.requestStop();
    }
    int state() const { return m_state.load(); }
    bool serverless() const { return m_serverless; }
    static bool isServerless(const std::string& url);

    // Marshalled: runs on the RTMFP thread while running; NotRun once
    // stopping (the caller never waits for a loop that will not run it).
    RtmfpCallQueue::Result callOnRtmfpThread(RtmfpCallQueue::Call call) { return m_calls.call(std::move(call)); }
    bool post(RtmfpCallQueue::Call call) { return m_calls.post(std::move(call)); }
    // The near peer ID (hexadecimal), empty once closed.
    std::string nearID();
    // Marshalled: every open session sends an empty Ping.
    bool probeSessions();
    // Marshalled: the "setPeerInfo" address strings: the interface
    // addresses with the IPv4 and IPv6 sockets' ports, then the relay's
    // allocated address, less loopback and link-local ones (empty when not
    // running).
    std::vector<std::string> peerInfoAddresses();
    // Posted: sends "setPeerInfo" with those addresses on the server flow
    // (nothing without one); the owner calls it when the groups are ready
    // and on each session update.
    bool sendPeerInfo(bool amf3Commands = false);
    // The command: "setPeerInfo", transaction 0, null, one string per
    // address; AMF0 as type 20, or behind a 0 byte as type 17.
    static RtmfpStreamMessage peerInfoMessage(const std::vector<std::string>& addresses, bool amf3Commands);
    // The local network changed (only while running with the groups
    // ready): the relay starts over on its server, and a refresh is
    // posted: every open session sends an empty Ping at once, and 5 s
    // later (each refresh starts the 5 s again) the owner hears
    // onSessionUpdate. False when nothing was posted.
    bool networkChanged();
    static constexpr int32_t kRefreshDelay = 5000;
    // The RTMFP thread's view (tests and the NetConnection side's calls).
    RtmfpInstance* instance() const { return m_instance; }
    RtmfpCryptoAdapter* crypto() const { return m_crypto; }
    RtmfpEngine* engine() const { return m_engine; }
    // The groups' IP multicast sockets (null before connect).
    RtmfpMulticastSocketSet* multicastSockets() const { return m_multicast.get(); }
    // On the RTMFP thread: the relay's allocated address; false without one.
    bool relayedAddress(RtmfpSocketAddress& out) const { return m_relay && m_relay->relayedAddress(out); }
    bool relayReady() const { return m_relayReady; }
    // The bound port of interface 1 or 2 (0 without that socket).
    uint16_t localPort(int interfaceId) const;
    bool wantsSendTurn(int interfaceId) const;

    // The host operations the instance calls, on the RTMFP thread.
    int32_t now() override;
    void wake() override {}
    void postEvent(int code, RtmfpJob* job) override;
    void requestWritable(int32_t interfaceId) override;
    bool sendDatagram(int32_t interfaceId, const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) override;
    void stopped() override;

    void onForeignIHello(const uint8_t*, size_t, const uint8_t*, size_t, const RtmfpSocketAddress&, int32_t) override {}
    void onUnmatchedRHello(const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*, size_t, const RtmfpSocketAddress&) override {}
    void onUnmatchedRedirect(const uint8_t*, size_t, const RtmfpList&, const RtmfpSocketAddress&) override {}

    // The relay client's calls, on the RTMFP thread.
    void onAllocated(TurnClient*, void*) override;
    // A relay error: the next resolved address of the relay (wrapping to
    // the first) on a socket opened again for its family; ignored while
    // the groups are ready and the relay is not.
    void onFailed(TurnClient*, void*) override;
    // How often the relay moved on to its next address (RTMFP thread).
    int relayFailovers() const { return m_relayFailovers; }
    void onData(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t) override;
    void sendToServer(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& server) override;

    // The flow events, on the RTMFP thread.
    bool onWritable(RtmfpSendFlow* flow, RtmfpObject* owner) override;
    void onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t reason) override;
    void onNewRecvFlow(RtmfpRecvFlow* flow) override;
    void onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override;
    void onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int) override;
    // The server's keepalive (90000 ms until it sets one).
    int32_t serverKeepalive() const { return m_serverKeepalive; }
    RtmfpSendFlow* serverFlow() const { return m_serverFlow; }
    RtmfpRecvFlow* serverReturnFlow() const { return m_serverReturnFlow; }

private:
    struct Socket {
        int fd = -1;
        int32_t slot = -1;
        uint16_t port = 0;
    };
    bool openSocket(Socket& socket, int family);
    // Resolves the relay, opens its socket and starts the client; false
    // (no relay) when any step fails.
    bool startRelay();
    void dropRelay();
    static int familyOf(const RtmfpSocketAddress& address);
    int run();
    void receive(Socket& socket);
    void receiveRelayed();
    void beginStop();
    void completeJobs();
    // Every open flow is offered a writer's turn (RTMFP thread).
    void checkConnectedFlows();
    void teardown();
    // On the RTMFP thread.
    void refresh();
    std::vector<std::string> announcedAddresses();
    // The server flow to the host's addresses (false when it does not
    // resolve or the flow cannot be made).
    bool openServerFlow(const std::string& url, const std::string& host, uint16_t port);
    // A new sending flow for the kind of stream 'streamId': its priority,
    // buffer and signature, the adapter as listener (null on failure).
    RtmfpSendFlow* newStreamFlow(int kind, bool connectionFlow, uint32_t streamId);
    // The new flow joins the adapter's list (which holds it), names its
    // owner and asks for writable notices; false (the flow closed) when it
    // cannot be kept.
    bool keepFlow(RtmfpSendFlow* flow, RtmfpStreamSubRecord* owner);
    void dropFlow(RtmfpSendFlow* flow);
    void groupsReady();
    // On the RTMFP thread: the flow for the record's kind (null record: the
    // server flow), opened when it has none.
    RtmfpSendFlow* openFlow(int kind, RtmfpStreamRecord* record);
    // A record's flow toward its far peer (an open session to that
    // identity, else one opened through the server's introduction), or
    // one returning on a receiving flow's session.
    bool aimAtPeer(RtmfpSendFlow* flow, const RtmfpStreamRecord* record);
    static bool aimAlong(RtmfpSendFlow* flow, RtmfpRecvFlow* on);
    bool send(RtmfpStreamRecord* record, const RtmfpStreamMessage& message);
    void sendSync(RtmfpStreamRecord* record);
    void keepRecord(RtmfpStreamRecord* record);
    // Closes and lets go of the kind's flow of the record.
    void closeSubFlow(RtmfpStreamRecord* record, int kind);
    void closeRecordFlows(RtmfpStreamRecord* record);
    void markClosedByPeer(RtmfpStreamRecord* record);
    static void fillNonces(RtmfpStreamRecord* record, const RtmfpFlow* flow);
    // The hexadecimal text of the flow's session nonce of that side.
    static std::string nonceHex(const RtmfpFlow* flow, bool nearSide);
    std::string serverNonce(bool nearSide);

    RtmfpConnectionOwner* m_owner;
    std::atomic<int> m_state { kCreated };
    bool m_serverless = false;
    RtmfpConnectionSettings m_settings;
    Socket m_sockets[2];
    Socket m_relaySocket;
    TurnClient* m_relay = nullptr;
    bool m_relayReady = false;
    // The relay's resolved addresses (held) and the one in use.
    std::vector<RtmfpSocketAddress*> m_relayServers;
    size_t m_relayIndex = 0;
    RtmfpSocketAddress* m_relayServer = nullptr;
    int m_relayFailovers = 0;
    RtmfpTimerBase* m_refreshTimer = nullptr;
    RtmfpCryptoAdapter* m_crypto;
    FlowSignatureCodec* m_codec;
    RtmfpInstance* m_instance = nullptr;
    RtmfpEngine* m_engine = nullptr;
    std::unique_ptr<RtmfpMulticastSocketSet> m_multicast;
    RtmfpCallQueue m_calls;
    RtmfpLoopThread m_thread;
    // The connected-flows check's wake pipe.
    RtmfpWakePipe m_flowsWake;
    // The instance's events, completed on the RTMFP thread in order.
    std::deque<std::pair<int, RtmfpJob*>> m_jobs;
    bool m_wantsTurn[4] = {};   // by interface id 1-3
    bool m_connected = false;
    bool m_groupsReady = false;
    int32_t m_clock = 0;
    // The flows the adapter opened (held), the server's among them.
    RtmfpList* m_flows;
    RtmfpSendFlow* m_serverFlow = nullptr;
    RtmfpRecvFlow* m_serverReturnFlow = nullptr;
    int32_t m_serverKeepalive = kInitialServerKeepalive;
    std::string m_farID;
    // Stream records with flows (held), and the peer flows waiting for one
    // (held, by the id the owner heard).
    RtmfpList* m_records;
    struct PendingFlow {
        uint32_t streamId;
        RtmfpRecvFlow* flow;
        bool ended;
    };
    std::vector<std::pair<int32_t, PendingFlow>> m_pending;
    int32_t m_nextPending = 1;
    std::atomic<int32_t> m_peerStreams { 0 };
    // 1 after a data message, 2 after a media message: a change sends a
    // stream sync.
    int m_lastMessageKind = 0;
    StreamSyncCounter m_syncs;
};
