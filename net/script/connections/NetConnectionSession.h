#pragma once
// The player-side object behind one legacy NetConnection script object: the
// transport of a server connection (RtmpConnection, its message queue for
// stream 0 and the two prepared connect commands), the calls that wait for
// a reply, the status codes the transport's threads queue, and the command
// traffic of the connection (NetConnectionCommands.cpp).
//
// Kinds: a server connection (rtmp, rtmpt, rtmps, rtmfp URLs) runs the
// transport; a null connection (connect(null)) has none and is connected at
// once; a remoting connection (any other URL) never starts the transport
// (its HTTP batches are the remoting seam's; none is built yet).
//
// Script-visible state lives on the legacy script object: "isConnected"
// and "uri". The script object is held weakly: its native payload is this
// session, and its payload destructor (the object was collected) closes
// the transport and detaches it without an event. Every script call
// (status events, responders, server-to-client calls) happens in service,
// on the player's thread; the transport's threads only queue messages and
// codes.
//
// Shared-object messages (kinds 16 and 19 on stream 0) leave through the
// same queue as the calls, so both reach the server in the order they were
// made; received ones are handed on, at most 16 a tick, after the commands.
//
// An "rtmfp:" URL runs the peer-to-peer adapter instead of the RTMP
// route (PeerSessionTransport): the RTMP transport stays idle but for its
// handoff, which holds the connect command, and the message queue, which
// the adapter's server flow drains and fills.
//
// Streams ride on the transport through the session's stream link: the
// dispatch finds a stream core by its id there (withStream), the cores'
// send channels join the transport's writer, and each tick services them
// after the connection's own commands.
//
// A connection made for a script-VM NetConnection is a subclass of this
// one (made through a SessionBinder): its statuses become "netStatus"
// events, its responders and server calls reach script-VM objects, and its
// values are written in that object's encoding. The legacy peer stays the
// script object here.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/script/connections/ConnectUrl.h"
#include "net/script/connections/RemotingBatch.h"
#include "player/core/url/UrlResolution.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace base { class Clock; }
namespace media::stream {
class StreamDecoderSource;
class NetStreamCore;
class StreamSoundOutput;
}
namespace legacy {
class Amf0Writer;
class ScriptHeap;
class ScriptObject;
}

namespace coreplayer {

class NetConnectionList;
class PeerSessionTransport;
class SessionStreamLink;

// What a connection takes from the movie that connects.
struct ConnectFacts {
    // The real URL of the movie that made the script object.
    std::string movieUrl;
    // The root movie's $version.
    std::string versionText = "IOS 21,0,0,157";
    // The page hosting the player; empty: none.
    std::string pageUrl;
};

// One call waiting for its reply: the responder and the transaction id.
struct PendingCall {
    legacy::ScriptObjectRoot responder;
    uint32_t id = 0;
};

class NetConnectionSession : private qnet::RtmpConnectionOwner {
public:
    static constexpr uint8_t kAmf0Command = 20;
    static constexpr uint8_t kAmf3Command = 17;
    static constexpr uint8_t kLegacyKind = 15;
    // Per tick at most this many commands are handled.
    static constexpr int kCommandsPerTick = 16;
    // Per tick at most this many shared-object messages are handled.
    static constexpr int kSharedObjectMessagesPerTick = 16;
    static constexpr uint8_t kAmf3SharedObject = 16;
    static constexpr uint8_t kAmf0SharedObject = 19;
    // A command carries at most this many values.
    static constexpr int kMaxCommandValues = 64;
    // The one server capability consulted: a lost transport keeps the
    // connection while streams finish.
    static constexpr uint32_t kKeepsStreamsOnClose = 0x20;
    static constexpr uint8_t kAmf0CommandKind = 20;
    static constexpr uint8_t kUserControlKind = 4;

    enum class Kind { Server, Remoting, Null };

    NetConnectionSession(NetConnectionList& list, legacy::ScriptHeap& heap, legacy::ScriptObject* scriptObject, Kind kind);
    // Detaches the script object (without an event), retires the transport.
    virtual ~NetConnectionSession();
    NetConnectionSession(const NetConnectionSession&) = delete;
    NetConnectionSession& operator=(const NetConnectionSession&) = delete;

    Kind kind() const { return m_kind; }
    NetConnectionList& list() const { return m_list; }
    legacy::ScriptObject* scriptObject() const { return m_scriptObject; }
    legacy::ScriptHeap& heap() const { return m_heap; }

    // ---- Connect (NetConnectionCommands.cpp) ----
    // A server connection to 'resolved' ('text' as the script gave it):
    // the two connect commands (zpad true and false) with 'extra' after
    // the command object, handed to the transport, which is started. False
    // when the transport would not start.
    bool startServer(const std::string& text, const UrlResolution& resolved, ConnectProtocol protocol, const ConnectFacts& facts,
        std::span<const legacy::ScriptAtom> extra);
    // The bytes of the connect command (transaction 1).
    std::vector<uint8_t> connectCommandBytes(const UrlResolution& resolved, const std::string& text, const ConnectFacts& facts, bool zpad,
        std::span<const legacy::ScriptAtom> extra);
    // A remoting connection to 'url': its first batch, from the list's
    // factory (none without one).
    void startRemoting(const std::string& url);
    // call(command, responder, ...args): transaction id 0 without a
    // responder object, else the next id, which waits for its reply. On a
    // remoting connection the call goes to its open batch; nothing is sent
    // on a null connection.
    void sendCall(std::span<const legacy::ScriptAtom> args);
    // addHeader(name, mustUnderstand, value) for a remoting connection's
    // open batch: an undefined value removes the header.
    void addHeader(std::span<const legacy::ScriptAtom> args);
    RemotingBatch* remotingBatch() const { return m_remoting.get(); }
    // A gateway's response to this remoting connection (its object
    // encoding 0): headers call the script object's methods, bodies the
    // responders of the pending calls they name, which are then answered
    // (NetConnectionRemoting.cpp).
    void handleRemotingResponse(const uint8_t* bytes, size_t length);

    // ---- Life ----
    // The script's close: "uri" undefined; with a script object attached
    // "NetConnection.Connect.Closed" (unless a status is being delivered),
    // then the transport closes.
    void close();
    // The script object was collected: the transport closes, no event.
    void scriptObjectGone();
    // The transport, or null (null and remoting connections).
    qnet::RtmpConnection* transport() const { return m_transport.get(); }
    // The peer-to-peer side of an "rtmfp:" connection, or null.
    PeerSessionTransport* peerSession() const { return m_peer.get(); }
    // The peer name of the stream a connection makes for a peer's flow.
    static constexpr const char* kPeerStreamName = "LocalPublisher";
    // A stream between peers closed or left the connection: a legacy
    // connection lets go of a stream it made for a peer; a script-VM one
    // no longer lists it in unconnectedPeerStreams.
    virtual void peerStreamEnded(media::stream::NetStreamCore& stream);
    // Connected over the peer-to-peer adapter with its groups ready.
    bool hasConnectedPeerSession() const;
    // The script object's "maxPeerConnections" as an integer, 8 without one.
    int32_t maxPeerConnections() const;
    uint32_t capabilities() const { return m_capabilities.load(); }
    uint32_t nextTransactionId() const { return m_nextTransactionId; }
    size_t pendingCallCount() const { return m_pending.size(); }
    // Messages received and not handled yet.
    uint32_t incomingCount() const { return m_queue ? m_queue->incomingCount() : 0; }
    bool isConnected() const;
    // A status event is being delivered for this connection.
    bool inStatus() const { return m_inStatus; }
    bool keepsStreamsOnClose() const { return m_kind == Kind::Server && (m_capabilities.load() & kKeepsStreamsOnClose); }

    // ---- Streams ----
    // The streams' side of this connection (SessionStreamLink.h).
    SessionStreamLink& streamLink() { return *m_streams; }
    // A status about a stream of the connection, told at the next service
    // (player thread); dropped when the stream left the connection first.
    void postStreamStatus(media::stream::NetStreamCore& stream, const char* code, const char* level);
    // A call whose reply goes to 'responder': the next transaction id,
    // waiting with the others.
    uint32_t addPendingCall(legacy::ScriptObject* responder);
    // A reply to pending call 'id' (it leaves the list): 1 when its
    // responder ran, 0 when it had none that ran, -1 when no call waits.
    int answerPendingCall(uint32_t id, bool isResult, const legacy::ScriptAtom& value);
    // A command's AMF0 bytes on stream 0; a User Control message's payload.
    void sendCommandBytes(std::span<const uint8_t> bytes);
    void sendUserControl(std::span<const uint8_t> payload);
    // A shared-object message ('kind' 16 or 19) on stream 0 of a connected
    // server connection; false when there is none to carry it.
    bool sendSharedObjectMessage(uint8_t kind, std::span<const uint8_t> body);
    // A server connection that is connected: it carries shared objects.
    bool carriesSharedObjects() const { return m_kind == Kind::Server && isConnected(); }
    uint32_t clockTime() const { return playerTime(); }
    // The list's sound output for the session's streams.
    media::stream::StreamSoundOutput* soundOutput() const;
    // The list's decoders for the session's streams.
    media::stream::StreamDecoderSource* decoders() const;

    // ---- Status ----
    // Thread-safe: a code the transport raised, delivered as {code, level}.
    void queueStatusCode(const char* code) override;
    // The legacy status delivery: "onStatus" of the script object with
    // {code, level, [description]} or 'info' as given; an unhandled error
    // goes to System.onStatus. False without a script object.
    // (A script-VM connection raises "netStatus" with it instead.)
    bool dispatchStatus(const std::string& code, const std::string& level, const std::string& description = {});
    bool dispatchStatusObject(legacy::ScriptObject* info);
    // The object encoding of the connection's values: 0 for a legacy one.
    virtual uint32_t objectEncoding() const { return 0; }
    // Whether the connection belongs to a script-VM object (its connect
    // object names its encoding).
    virtual bool isBound() const { return false; }
    // The movie whose code made the connection's script-VM object (compared
    // only); null for a legacy connection.
    virtual const void* creatorMovie() const { return nullptr; }
    // "isConnected" on the script object; reportConnectResult's and
    // onClosed's effects.
    void setConnectedMember(bool connected);
    void setPlayerMember(const char* name, const legacy::ScriptAtom& value);
    void reportConnectResult(bool success);
    void onClosed(bool withEvent = true);

    // ---- The frame service ----
    // This connection's turn in the player's tick: queued codes, up to 16
    // commands, then whether the transport still runs. False when the
    // connection has ended and the list should destroy it.
    bool service();
    // One received command message (AMF0 values: name, transaction id,
    // command object, arguments; at most 64 read; a kind-17 message after
    // its leading 0 byte); false for a malformed one, which ends the tick's
    // commands.
    bool handleCommand(const uint8_t* bytes, size_t length, uint8_t kind = kAmf0Command);

protected:
    // The operations a script-VM connection changes. 'info' is delivered
    // while the status guard is held.
    virtual bool deliverStatus(legacy::ScriptObject* info);
    virtual bool invokeResponder(legacy::ScriptObject* responder, bool isResult, const legacy::ScriptAtom& value);
    virtual bool callClientMethod(const std::string& name, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result);
    // A writer of the connection's values.
    virtual std::unique_ptr<legacy::Amf0Writer> newWriter(bool strictArrays);
    // The script object lets go of the session (no event).
    virtual void detachScriptObject();
    // The script-VM object's own pass, each tick after the statuses.
    virtual void serviceScriptObject() { }
    // The peer-to-peer adapter started (peerSession() is set from here
    // until the session goes).
    virtual void peerSessionStarted() { }
    // One shared-object message the server sent (kind 16 or 19); a legacy
    // connection has no remote shared objects and drops it.
    virtual void receiveSharedObjectMessage(uint8_t, const uint8_t*, size_t) { }
    // True when the session takes up peers' incoming stream flows: while
    // it has a script object, each gets a stream of its own
    // (takeUpPeerFlow).
    virtual bool takesUpPeerFlows() const { return m_scriptObject != nullptr; }
    // Makes the stream for the pending peer flow and attaches the flow to
    // it; false when none took it (the flow is refused). A legacy
    // connection's is `new NetStream(connection, "LocalPublisher")` of the
    // heap's global class, kept by the session until it closes or goes,
    // announced by "NetStream.Connect.Success" with it as `stream`.
    virtual bool takeUpPeerFlow(int32_t pending);
    // The peer of a stream between peers has gone (once a stream): the
    // connection hears "NetStream.Connect.Closed" with it as `stream`.
    virtual void peerStreamClosed(media::stream::NetStreamCore& stream);
    // A status of 'code' whose info also names 'stream'.
    bool dispatchStreamStatus(const char* code, legacy::ScriptObject* stream, const char* level = "status");
    // The same, for the stream's script object (the script VM's, when it
    // has one).
    virtual void dispatchStreamEvent(media::stream::NetStreamCore& stream, const char* code, const char* level);

private:
    class RemotingDispatch;
    // RtmpConnectionOwner (transport threads).
    void postStatus(const char* code, const char* level) override;
    qnet::RtmpMessageQueue* connectionQueue() override { return m_queue.get(); }
    uint32_t serverCapabilities() const override { return m_capabilities.load(); }
    bool withStream(uint32_t streamId, const std::function<void(qnet::RtmpStreamEndpoint&)>& use) override;

    void deliverQueuedCodes();
    void dispatchCommands();
    void dispatchSharedObjectMessages();
    // False: the info is not an object (a malformed reply).
    bool dispatchConnectReply(bool isError, std::span<const legacy::ScriptAtom> values);
    // The route's options from the object's members ("proxyType",
    // "contentType", "combinePackets", "uri" and the discovery ones).
    qnet::RtmpConnectOptions routeOptions() const;
    // Once connected: the node discovery found, as the object's "zpadInfo".
    void recordDiscoveredNode();
    void answerServerCall(double id, bool handled, const legacy::ScriptAtom& result);
    void sendCommand(const std::vector<uint8_t>& bytes);
    // Every message the session sends on stream 0 goes through here.
    void queueMessage(uint8_t kind, std::span<const uint8_t> bytes);
    bool startPeerSession(const std::string& text, const UrlResolution& resolved, const ConnectFacts& facts,
        std::span<const legacy::ScriptAtom> extra);
    // The RTMP route or the peer-to-peer adapter still runs.
    bool transportOpen() const;
    bool sendsAmf3Commands() const;
    void sendRemotingCall(std::span<const legacy::ScriptAtom> args);
    void closeTransport();
    uint32_t playerTime() const;

    NetConnectionList& m_list;
    legacy::ScriptHeap& m_heap;
    legacy::ScriptObject* m_scriptObject;   // weak: cleared by its payload destructor
    Kind m_kind;
    std::unique_ptr<qnet::RtmpConnection> m_transport;
    std::unique_ptr<qnet::RtmpMessageQueue> m_queue;
    std::unique_ptr<RemotingBatch> m_remoting;
    // Detached (and retired to the list) before anything it reaches goes.
    std::unique_ptr<PeerSessionTransport> m_peer;
    // Made first and gone before the transport: the dispatch may look in it.
    std::unique_ptr<SessionStreamLink> m_streams;
    std::vector<PendingCall> m_pending;   // oldest first
    // The legacy streams made for peers (takeUpPeerFlow), held until they
    // close or leave the connection.
    std::vector<std::unique_ptr<legacy::ScriptObjectRoot>> m_peerStreamObjects;
    uint32_t m_nextTransactionId = 1;
    std::atomic<uint32_t> m_capabilities {0};   // read by the transport's threads
    bool m_inStatus = false;
    bool m_closedReported = false;
    bool m_detachAfterClose = false;
    std::mutex m_statusLock;
    std::deque<std::string> m_queuedCodes;   // under m_statusLock
    struct StreamStatus {
        media::stream::NetStreamCore* stream;
        const char* code;
        const char* level;
    };
    std::vector<StreamStatus> m_streamStatuses;   // player thread
    void deliverStreamStatuses();
};

// How a connect made for a script-VM object (method 300 of the class)
// gets its session, and reports a connect refused before one was made.
class SessionBinder {
public:
    virtual std::unique_ptr<NetConnectionSession> bindSession(NetConnectionList& list, legacy::ScriptHeap& heap,
        legacy::ScriptObject* peer, NetConnectionSession::Kind kind) = 0;
    virtual void refuseConnect() = 0;

protected:
    ~SessionBinder() = default;
};

} // namespace coreplayer
