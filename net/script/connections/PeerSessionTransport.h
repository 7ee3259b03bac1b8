#pragma once
// The peer-to-peer side of a server connection whose URL is an "rtmfp:"
// one: it owns the connection adapter (RtmfpConnection) and is its owner.
// The session's own message queue stays the one place commands wait and
// arrive: the adapter's writer turns on the server flow take the queue's
// next outgoing message (the connect command first, held in the idle RTMP
// transport's handoff, as on an RTMP route), and what the server sends is
// pushed onto the queue's incoming side for the frame service.
//
// The adapter's thread reaches the session only through this object:
// statuses become the session's queued codes, and the groups-ready event,
// the session-update request, a failed server flow and the peers opening
// stream flows of their own are flags and a list the frame service reads
// (service, on the player's thread). The session detaches before it goes;
// from then on the adapter's calls reach nothing. A detached transport
// whose adapter has not stopped yet is retired to the session list, which
// destroys it once the adapter's loop has ended.
//
// Lock order: this object's lock, then the queue's. No marshalled call on
// the adapter is ever made while this object's lock is held.

#include "media/stream/core/StreamConnectionLink.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/script/connections/MulticastSettings.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace media::stream { class NetStreamCore; }
class RtmfpGroupHandle;
struct NetStreamMulticastInfo;
namespace qnet { class RtmpMessageQueue; }

namespace coreplayer {

class NetConnectionSession;

class PeerSessionTransport final : private RtmfpConnectionOwner {
public:
    // The limit of peers a connection takes when the script set none.
    static constexpr int32_t kDefaultMaxPeers = 8;

    PeerSessionTransport(NetConnectionSession& session, qnet::RtmpMessageQueue& queue, RtmfpConnectionSettings settings);
    ~PeerSessionTransport() override;
    PeerSessionTransport(const PeerSessionTransport&) = delete;
    PeerSessionTransport& operator=(const PeerSessionTransport&) = delete;

    // Starts the adapter: serverless for "rtmfp:", else toward host:port,
    // asking for the server by 'url'. False when it would not run.
    bool start(const std::string& url, const std::string& host, uint16_t port);
    // Running, and the server flow has not failed.
    bool isOpen() const;
    // The adapter's loop has ended (or never started): it may be destroyed
    // without waiting.
    bool stopped() const;
    // Asks the adapter to stop, without waiting: the player's thread
    // never waits for a closing session (the list reaps the adapter).
    void close() { m_adapter->requestStop(); }
    // The session goes: no more calls reach it, and the adapter stops.
    void detach();

    // The connect reply was a success: the groups become ready, and the
    // messages queued behind the connect command may leave.
    void serverConnected();
    // The session queued a message: the adapter's flows take their turns.
    void wake();
    // The server's "NetConnection.AddressChange.Notify": every open
    // session probes its peer.
    void probeSessions();
    // The host's network changed (player thread): with the groups ready
    // the adapter probes its sessions, and 5 s later the peer information
    // is sent again.
    void networkChanged() { m_adapter->networkChanged(); }

    // The frame service's pass (player thread): the peer information sent
    // when the groups became ready or a session update asked for it, and
    // the peers' pending stream flows, oldest first: each one beyond
    // 'maxPeers' peer streams is refused; below it 'takeUp' is asked to
    // take it (it makes the stream and calls attachPeer), and a flow it
    // does not take is refused. Without 'takeUp' the flows wait. True once
    // the server flow has failed.
    bool service(int32_t maxPeers, bool amf3Commands, const std::function<bool(int32_t)>& takeUp = {});
    // The pending peer flow becomes the control flow of a stream record of
    // its own, which the adapter holds until the stream closes or the
    // adapter ends, and 'stream' stands for that peer: what the peer sends
    // on the record reaches it, and what it sends goes back on the
    // record's flows. False when the flow had gone.
    bool attachPeer(int32_t pending, media::stream::NetStreamCore& stream);
    // A message of a stream between peers (player thread): queued for the
    // writer's turns on the stream's record, made (its data flow opened
    // toward the stream's far peer) on the first message of a stream that
    // plays from a peer. False when not taken: no record can be made, or
    // audio or video beyond kMediaQueueBytes waits on the record already.
    bool sendStreamMessage(media::stream::NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp);
    static constexpr size_t kMediaQueueBytes = 131072;
    // The far peer's ID and the session's nonces of the stream's record
    // (player thread; marshalled). False without a record.
    bool streamFacts(media::stream::NetStreamCore& stream, media::stream::StreamConnectionLink::PeerStreamFacts& out);
    // Which kinds the stream's record sends fully reliably, as the
    // adapter's thread last took them from the stream (with its last
    // message; player thread, marshalled). False without a record.
    bool recordReliability(media::stream::NetStreamCore& stream, rtmfpstream::Reliability& out);
    // The stream goes (closed or unlinked): what it queued is written to
    // its record's flows, which then close (player thread).
    void forgetStream(media::stream::NetStreamCore& stream);
    size_t peerStreamCount();
    // The streams whose records their peers closed since the last look,
    // each once (player thread; one marshalled call).
    std::vector<media::stream::NetStreamCore*> takeClosedPeers();
    // Tells each group-bound stream whose handle took a new group stream
    // since the last look, once (player thread).
    void reportGroupStreamResets();
    // A group-bound stream's join at its making: false when the session
    // is up with its groups and the group cannot be joined (the
    // specifier is refused); before that the stream joins at first use.
    bool openGroupStream(media::stream::NetStreamCore& stream);
    // Whether the stream's group is joined (the stream holds its handle).
    bool groupJoined(media::stream::NetStreamCore& stream) { return groupHandle(stream, false) != nullptr; }
    // Pending peer flows not taken yet (no stream takes them up), and the
    // peer flows refused so far.
    size_t pendingPeerCount();
    int32_t refusedPeerCount() const { return m_refusedPeers.load(); }

    // Streams bound to a group (PeerSessionGroupStreams.cpp; player
    // thread): each holds a handle of the adapter's groups engine, joined
    // with the stream's specifier on its first publish or play and given
    // the session's multicast tuning. What the handle plays reaches the
    // stream as a server's messages would; what the stream sends is
    // published through it.
    bool publishToGroup(media::stream::NetStreamCore& stream, const std::string& name);
    void unpublishFromGroup(media::stream::NetStreamCore& stream);
    // 0 when the handle now waits for the name (empty: stops playing).
    int playFromGroup(media::stream::NetStreamCore& stream, const std::string& name);
    bool sendGroupMessage(media::stream::NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp);
    // A multicast setting: kept, and applied to the stream's handle when
    // it has one; read from the handle when it has one.
    void setMulticastSetting(media::stream::NetStreamCore& stream, int index, double value);
    double multicastSetting(media::stream::NetStreamCore& stream, int index);
    // The stream's multicast statistics; false without a stream in use.
    bool groupStreamInfo(media::stream::NetStreamCore& stream, NetStreamMulticastInfo& out);

    bool groupsReady() const { return m_groupsReady.load(); }
    RtmfpConnection& adapter() { return *m_adapter; }
    // The multicast tuning its group streams read and write (player thread).
    MulticastSettings& multicastSettings() { return m_multicast; }

private:
    // RtmfpConnectionOwner (the adapter's thread).
    void onStatus(const char* code, const char* level) override;
    void onConnectionEvent(int type) override;
    void onSessionUpdate() override;
    bool takeOutgoing(RtmfpStreamRecord* record, RtmfpStreamMessage& out) override;
    void dispatchIncoming(const RtmfpStreamMessage& message) override;
    void onIncomingPeerFlow(int32_t pending, uint32_t streamId) override;
    void onTransportFailed() override;

    std::mutex m_lock;
    NetConnectionSession* m_session;     // under m_lock; null once detached
    qnet::RtmpMessageQueue* m_queue;     // under m_lock; null once detached
    std::vector<std::pair<int32_t, uint32_t>> m_pendingPeers;   // under m_lock
    // The streams between peers and their records (held); under m_lock.
    struct PeerStream {
        media::stream::NetStreamCore* stream;
        RtmfpStreamRecord* record;
        std::deque<RtmfpStreamMessage> outgoing;
        size_t mediaBytes = 0;
        // The stream's reliability flags when it queued its last message,
        // given to the record as the writer takes a message.
        rtmfpstream::Reliability reliable {true, true, true};
        bool opened = false;
        bool closedReported = false;
    };
    std::vector<std::unique_ptr<PeerStream>> m_peerStreams;
    PeerStream* peerStreamOf(const RtmfpStreamRecord* record);
    // The stream's record, or null (takes m_lock). It stays while the
    // player's thread is here: only that thread forgets streams.
    RtmfpStreamRecord* recordOf(const media::stream::NetStreamCore& stream);
    // Releases a record on the adapter's thread (at once when it has stopped).
    void releaseRecord(RtmfpStreamRecord* record);
    std::atomic<bool> m_groupsReady {false};
    std::atomic<bool> m_peerInfoDue {false};
    std::atomic<bool> m_failed {false};
    std::atomic<bool> m_connected {false};
    std::atomic<int32_t> m_refusedPeers {0};
    // The group-bound streams and their handles (the adapter's thread
    // touches the handles only); under m_lock.
    class GroupStreamListener final : public RtmfpGroupListener {
    public:
        explicit GroupStreamListener(PeerSessionTransport& transport) : m_transport(transport) { }
        void onStreamMessage(RtmfpGroupHandle*, void* cookie, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override;
        void onStreamAttached(RtmfpGroupHandle*, void* cookie) override;

    private:
        PeerSessionTransport& m_transport;
    };
    struct GroupStream {
        media::stream::NetStreamCore* stream;
        RtmfpGroupHandle* handle;
        // The stream's id when it joined (its id is its connection's own).
        uint32_t streamId;
    };
    std::vector<GroupStream> m_groupStreams;
    // Streams whose handle attached to a group stream, to be told so.
    std::vector<media::stream::NetStreamCore*> m_resetGroupStreams;
    void groupStreamAttached(media::stream::NetStreamCore* stream);
    std::unique_ptr<GroupStreamListener> m_groupListener;
    // The stream's handle, joined on first use (null when none can be).
    RtmfpGroupHandle* groupHandle(media::stream::NetStreamCore& stream, bool join);
    void closeGroupStream(media::stream::NetStreamCore& stream);
    // A message for the stream (under its id 'streamId'), as if the
    // connection's route had read it (under m_lock).
    void injectInto(media::stream::NetStreamCore& stream, uint32_t streamId, uint8_t type, const uint8_t* payload, size_t length,
        uint32_t timestamp);
    // A message the handle played, on the adapter's thread.
    void deliverGroupMessage(media::stream::NetStreamCore* stream, const uint8_t* bytes, size_t length);
    std::unique_ptr<RtmfpConnection> m_adapter;
    MulticastSettings m_multicast;
};

} // namespace coreplayer
