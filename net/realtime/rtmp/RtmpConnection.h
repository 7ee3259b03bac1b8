#pragma once
// The transport of one real-time media connection: its byte channel (a
// CFStreamSocket: plain TCP, TLS, or TCP through an HTTP CONNECT proxy; or
// the HTTP tunnel, RtmptTunnel),
// both halves of the RTMP engine, a reader and a writer thread (both named
// "NetConnection"), the route that finds a way to the server
// (RtmpConnectionRoute.cpp) and the dispatch of what arrives
// (RtmpConnectionDispatch.cpp).
//
// Life cycle: constructed with its owner; connect starts the writer
// thread, which runs the route; once a route is open the reader thread
// starts and the writer thread turns into the paced writer loop. 'closed'
// goes from 0 to its reason once and never back (lost channel, failed
// flush, engine refusal, close by the owner, network change); isOpen is
// true until then. The owner then retires the connection, which is reaped
// once both threads have ended.
//
// Stopping: nothing is cancelled and no descriptor is closed under a
// thread. close marks the connection, signals the writer's wake pipe and
// closes the channel, which shuts the socket down and wakes any wait on it;
// each thread sees the mark at its next step and ends. The destructor
// closes and joins both.
//
// Locks, in the order they nest: the dispatch lock (a batch of input), then
// the owner's stream list or the state lock (closed, the orphans), then a
// queue's lock or the engine's. The receive buffer belongs to the reader
// thread, the send buffer to the writer thread.

#include "media/stream/tags/TagList.h"
#include "net/netinfo/ProxyServer.h"
#include "net/realtime/rtmp/RtmpEvents.h"
#include "net/realtime/rtmp/RtmpHandoff.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "net/realtime/rtmp/RtmpWriterPacing.h"
#include "net/realtime/rtmp/RtmptTunnel.h"
#include "net/realtime/rtmp/ZpadManager.h"
#include "net/sockets/CFStreamSocket.h"
#include "net/sockets/WakeupPipe.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace base { class Clock; }

namespace qnet {

class NetworkMonitor;
class RtmpStreamEndpoint;

// The URL schemes the route handles, by the index the connection passes.
enum class RtmpScheme : int { Rtmp = 1, Rtmpt = 3, Rtmps = 4, Rtmfp = 7 };

// "proxyType" of the connect options.
enum class RtmpProxyType : int { None = 0, Http = 1, Connect = 2, Best = 3, ConnectOnly = 4 };
// "HTTP", "CONNECT", "best", "CONNECTOnly" in any case; anything else None.
RtmpProxyType rtmpProxyTypeFromText(const std::string& text);

// The ports a URL without one gets, and the plain fallbacks of a portless
// rtmp URL: a setting, so that tests use free loopback ports.
struct RtmpPortTable {
    int32_t rtmp = 1935;
    int32_t rtmpt = 80;
    int32_t rtmps = 443;
    int32_t rtmfp = 1935;
    // Portless rtmp after the default port fails: these, plainly, then
    // RTMPT on the second.
    int32_t secondTry = 443;
    int32_t lastTry = 80;

    int32_t defaultPort(RtmpScheme scheme) const;
};

struct RtmpConnectOptions {
    RtmpProxyType proxyType = RtmpProxyType::None;
    bool combinePackets = false;
    std::string contentType;
    // Proxy discovery: a zone of -1 is none.
    int32_t zpadPort = 67;
    int32_t zpadZone = -1;
    bool zpadOnly = false;
    int32_t zpadWait = 100;
    std::string uri;
};

// One attempt of the route, as the owner hears of it.
struct RtmpRouteAttempt {
    std::string host;
    int32_t port = 0;
    RtmpScheme kind = RtmpScheme::Rtmp;
    bool nativeTls = false;
    bool throughProxy = false;
    bool succeeded = false;
};

// What the transport tells and asks its connection (the script's
// NetConnection). Every call but postStatus comes from the transport's
// threads.
class RtmpConnectionOwner {
public:
    // A status event for the script side (network change).
    virtual void postStatus(const char* code, const char* level) = 0;
    // A status code the route raised (proxy and TLS failures), delivered
    // to the script before the failure itself.
    virtual void queueStatusCode(const char* code) { (void)code; }
    // The connection's own queue (message stream 0): its incoming list.
    virtual RtmpMessageQueue* connectionQueue() { return nullptr; }
    // Runs 'use' on the stream bound to 'streamId', under the owner's
    // stream-list lock; false when there is none.
    virtual bool withStream(uint32_t streamId, const std::function<void(RtmpStreamEndpoint&)>& use)
    {
        (void)streamId;
        (void)use;
        return false;
    }
    // The content's version (the CONNECT line differs for 16 and lower).
    virtual int contentVersion() const { return 17; }
    // The connect URL's permission check, which an address the tunnel's
    // ident step names must pass too.
    virtual bool permitsHost(const std::string& host, int32_t port)
    {
        (void)host;
        (void)port;
        return true;
    }
    // The server's capabilities from its connect reply.
    virtual uint32_t serverCapabilities() const { return 0; }
    virtual void onRouteAttempt(const RtmpRouteAttempt& attempt) { (void)attempt; }
    // Every event of the engine's reading half, on the reader thread, as it
    // is handled ('argument' is borrowed for the call).
    virtual void onEngineEvent(RtmpEvent event, const RtmpEventArgument& argument)
    {
        (void)event;
        (void)argument;
    }

protected:
    ~RtmpConnectionOwner() = default;
};

class RtmpConnection final : private RtmpByteInput, private RtmpByteOutput, private RtmpEventSink,
                             private RtmptTunnelOwner, public RtmpQueueConnection {
public:
    static constexpr const char* kNetworkChange = "NetConnection.Connect.NetworkChange";
    static constexpr const char* kProxyAuthFailed = "NetConnection.Connect.ProxyAuthFailed";
    static constexpr const char* kThreadName = "NetConnection";
    static constexpr uint32_t kReceiveBufferSize = 4096;
    static constexpr uint32_t kSendBufferSize = 4096;
    static constexpr uint32_t kTunnelSendBufferSize = 8192;
    // Messages for streams not bound yet; past this the oldest go.
    static constexpr uint32_t kOrphanLimit = 1000;
    // The proxy's reply to CONNECT: at most this many bytes, this long.
    static constexpr uint32_t kProxyReplyLimit = 4096;
    static constexpr uint32_t kProxyReplyTimeoutMs = 10000;
    // Tunnel modes.
    static constexpr int kDirect = 0, kTunnelHttp = 1, kTunnelHttps = 2, kThroughProxy = 3;

    struct Settings {
        RtmpPortTable ports;
        // The platform's proxy settings; none: no proxied route.
        const ProxyServer* proxy = nullptr;
        RtmpReaderSettings reader;
        RtmptTunnel::Settings tunnel;
        // Where discovery sends its request.
        ZpadTargets discovery;
    };

    RtmpConnection(RtmpConnectionOwner* owner, const base::Clock& clock, Settings settings);
    explicit RtmpConnection(RtmpConnectionOwner* owner);
    // close, then joins both threads.
    ~RtmpConnection();
    RtmpConnection(const RtmpConnection&) = delete;
    RtmpConnection& operator=(const RtmpConnection&) = delete;

    // Starts the route to host:port (-1: the scheme's default) on the
    // writer thread; false when the thread could not start or one ran.
    bool connect(const std::string& host, int32_t port, RtmpScheme scheme, const RtmpConnectOptions& options);
    // The two prepared connect commands (either may be null): the first
    // for a route through a discovered node, the second for any other. The
    // route's success hands the matching one to the handoff.
    void setConnectCommands(KmxTag* viaNode, KmxTag* direct);

    bool isOpen() const { return m_closed.load(std::memory_order_acquire) == 0; }
    uint8_t closedReason() const { return m_closed.load(std::memory_order_acquire); }
    bool threadsStopped() const;
    // Reason 0 only resets the channel; any other closes the connection.
    void close(uint8_t reason);
    const char* protocolName() const;
    int tunnelMode() const { return m_tunnelMode.load(std::memory_order_acquire); }
    bool tlsOnSocket() const { return m_tlsOnSocket.load(std::memory_order_acquire); }
    // The tunnel (its session is open in tunnel modes 1 and 2).
    const RtmptTunnel& tunnel() const { return *m_tunnel; }
    // The node the route went through, when discovery found the way.
    std::optional<ZpadNode> discoveredNode() const;
    // The route is open and the engine's handshake with the server done.
    bool established() const { return m_established.load(std::memory_order_acquire); }

    CFStreamSocket& channel() { return m_channel; }
    RtmpProtocolEngine& engine() { return *m_engine; }
    // The owner goes first: nothing is told or asked afterwards.
    void detachOwner();

    // The platform reported a change of network: the owner hears
    // "NetConnection.Connect.NetworkChange", and an open connection whose
    // local address 'monitor' does not know (or that has none) is closed,
    // unless it hosts a peer-to-peer session (whose adapter keeps its own
    // sockets and answers the change itself).
    void onNetworkChange(const NetworkMonitor* monitor);
    // The connection's route stays idle: a peer-to-peer session carries
    // its messages (player thread, before any network change).
    void setHostsPeerSession() { m_hostsPeerSession = true; }

    // RtmpQueueConnection.
    RtmpHandoff& handoff() override { return m_handoff; }
    void wakeWriter() override { m_writerEvent.signal(); }
    KmxTag* takeOrphans(uint32_t streamId) override;
    uint32_t orphanCount();

    // A peer-to-peer session's message, delivered as if it had arrived
    // here ('stream' null: by its stream id).
    void injectIncoming(KmxTag* message, RtmpStreamEndpoint* stream);

    struct Traffic {
        uint64_t messages[2][3] {};   // [received, sent][data, audio, video]
        uint64_t bytes[2][3] {};
    };
    Traffic traffic();

private:
    struct ConnectJob {
        std::string host;
        int32_t port = -1;
        RtmpScheme scheme = RtmpScheme::Rtmp;
        RtmpConnectOptions options;
    };

    // RtmpByteInput: the receive buffer.
    size_t read(uint8_t* destination, size_t n, bool& more) override;
    // RtmpByteOutput: the send buffer.
    size_t write(const uint8_t* bytes, size_t n) override;
    // RtmpEventSink.
    bool onRtmpEvent(RtmpEvent event, const RtmpEventArgument& argument) override;
    // RtmptTunnelOwner.
    bool tunnelOwnerClosed() const override { return !isOpen(); }
    void requestPoll() override;
    void wakeForTunnel() override { m_writerEvent.signal(); }
    bool permitsTunnelHost(const std::string& host, int32_t port) override;

    // Route (RtmpConnectionRoute.cpp).
    void openRoute(const ConnectJob& job);
    bool connectWithFallbacks(const std::string& host, int32_t port, int32_t urlPort, RtmpScheme kind);
    bool tryConnect(const std::string& host, int32_t port, RtmpScheme kind, bool nativeTls, bool throughProxy);
    bool attempt(const std::string& host, int32_t port, RtmpScheme kind, bool nativeTls, bool throughProxy);
    bool openChannel(const std::string& host, int32_t port, bool secure);
    bool connectThroughProxy(const std::string& host, int32_t port, bool tls);
    bool openTunnel(const std::string& host, int32_t port, bool https);
    bool connectThroughNode(const ConnectJob& job);
    bool sendAll(const uint8_t* bytes, size_t length);
    void handOverConnectCommand(bool viaNode);

    // Threads (RtmpConnection.cpp).
    void readerLoop();
    void writerLoop();
    // The tunnel's end, on the writer thread: the reader stopped, then "/close".
    void endTunnel();
    bool flush();
    void waitWriterEvent(int timeoutMs);
    void markClosed(uint8_t reason);
    // Both sides' handshake blocks are through: established.
    void noteEstablished();

    // Dispatch (RtmpConnectionDispatch.cpp).
    void dispatchIncoming();
    void deliver(KmxTag* message, RtmpStreamEndpoint* stream);
    void deliverToStream(KmxTag* message, RtmpStreamEndpoint& stream);
    void handleUserControl(const KmxTag& message);
    void countMessage(int direction, const KmxTag& message);

    RtmpConnectionOwner* owner() const { return m_owner.load(std::memory_order_acquire); }

    std::atomic<RtmpConnectionOwner*> m_owner;
    const base::Clock& m_clock;
    Settings m_settings;
    CFStreamSocket m_channel;
    RtmpHandoff m_handoff;
    std::unique_ptr<RtmpProtocolEngine> m_engine;
    std::unique_ptr<RtmpReaderState> m_reader;
    WakeupPipe m_writerEvent;

    std::recursive_mutex m_dispatchLock;
    std::mutex m_stateLock;
    std::atomic<uint8_t> m_closed { 0 };
    // Set as the transport is destroyed: what its threads wait for ends.
    std::atomic<bool> m_abandoned { false };
    media::stream::TagList m_orphans;   // under m_stateLock

    std::atomic<int> m_tunnelMode { kDirect };
    std::atomic<bool> m_tlsOnSocket { false };
    std::atomic<bool> m_established { false };
    std::atomic<bool> m_peerHandshakeDone { false };
    std::unique_ptr<RtmptTunnel> m_tunnel;
    std::atomic<bool> m_pollRequested { false };
    bool m_hostsPeerSession = false;   // player thread
    std::string m_contentType;   // writer thread, from connect on
    mutable std::mutex m_nodeLock;
    std::optional<ZpadNode> m_discoveredNode;   // under m_nodeLock
    RtmpProxyType m_proxyType = RtmpProxyType::None;   // writer thread, from connect on

    std::mutex m_commandLock;
    KmxTag* m_viaNodeCommand = nullptr;   // under m_commandLock
    KmxTag* m_directCommand = nullptr;

    uint8_t m_receiveBuffer[kReceiveBufferSize] {};
    uint32_t m_receivePosition = 0;
    uint32_t m_receiveCount = 0;
    uint8_t m_sendBuffer[kTunnelSendBufferSize] {};
    uint32_t m_sendUsed = 0;
    uint32_t m_sendSize = kSendBufferSize;
    RtmpWriterPacing m_pacing;
    bool m_yieldAfterFlush = false;

    std::mutex m_trafficLock;
    Traffic m_traffic;   // under m_trafficLock

    std::thread m_writerThread;
    std::thread m_readerThread;
    std::atomic<bool> m_writerRunning { false };
    std::atomic<bool> m_readerRunning { false };
};

// The retired transports of a player: each closed and destroyed once both
// its threads have ended. 'wait' (at reset) keeps waking them until the
// list is empty or 'boundMs' has passed; without it one pass. True when
// the list is empty.
bool reapRetiredRtmpConnections(std::vector<std::unique_ptr<RtmpConnection>>& retired, bool wait,
    uint32_t boundMs = 3000);

} // namespace qnet
