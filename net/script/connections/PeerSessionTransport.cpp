#include "net/script/connections/PeerSessionTransport.h"

#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/script/connections/NetConnectionSession.h"

#include <algorithm>

namespace coreplayer {

namespace {

// The owner tag the session's queue was registered with.
constexpr uint32_t kQueueOwnerTag = 2;

} // namespace

PeerSessionTransport::PeerSessionTransport(NetConnectionSession& session, qnet::RtmpMessageQueue& queue, RtmfpConnectionSettings settings)
    : m_session(&session)
    , m_queue(&queue)
    , m_adapter(std::make_unique<RtmfpConnection>(static_cast<RtmfpConnectionOwner*>(this), nullptr, std::move(settings)))
{
}

// The adapter goes first: its loop calls this object until it has ended.
PeerSessionTransport::~PeerSessionTransport() { m_adapter.reset(); }

bool PeerSessionTransport::start(const std::string& url, const std::string& host, uint16_t port)
{
    if (m_adapter->connect(url, host, port) != 1)
        return false;
    if (m_adapter->serverless())
        m_connected = true;
    return true;
}

bool PeerSessionTransport::isOpen() const { return m_adapter->state() == RtmfpConnection::kRunning && !m_failed.load(); }

bool PeerSessionTransport::stopped() const
{
    const int state = m_adapter->state();
    return state != RtmfpConnection::kRunning && state != RtmfpConnection::kStopping;
}

void PeerSessionTransport::detach()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_session = nullptr;
        m_queue = nullptr;
        m_pendingPeers.clear();
    }
    close();
}

void PeerSessionTransport::serverConnected()
{
    if (m_adapter->state() != RtmfpConnection::kRunning || m_adapter->serverless())
        return;
    m_connected = true;
    m_adapter->serverConnected();
    m_adapter->wakeFlows();
}

void PeerSessionTransport::wake()
{
    if (m_connected.load())
        m_adapter->wakeFlows();
}

void PeerSessionTransport::probeSessions()
{
    if (m_adapter->state() == RtmfpConnection::kRunning)
        m_adapter->probeSessions();
}

bool PeerSessionTransport::service(int32_t maxPeers, bool amf3Commands, const std::function<bool(int32_t)>& takeUp)
{
    if (m_peerInfoDue.exchange(false) && isOpen())
        m_adapter->sendPeerInfo(amf3Commands);
    // One at a time: each peer taken up counts toward the limit of the next.
    for (;;) {
        int32_t pending = 0;
        bool refuse = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_pendingPeers.empty())
                break;
            refuse = m_adapter->peerStreams() >= maxPeers;
            if (!refuse && !takeUp)
                break;
            pending = m_pendingPeers.front().first;
            m_pendingPeers.erase(m_pendingPeers.begin());
        }
        if (!refuse && takeUp(pending))
            continue;
        // Handed to no stream: refused.
        m_adapter->attachIncomingFlow(nullptr, pending);
        ++m_refusedPeers;
    }
    return m_failed.load();
}

bool PeerSessionTransport::attachPeer(int32_t pending)
{
    auto* record = new RtmfpStreamRecord;
    const bool attached = m_adapter->attachIncomingFlow(record, pending);
    record->release();
    return attached;
}

size_t PeerSessionTransport::pendingPeerCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pendingPeers.size();
}

void PeerSessionTransport::onStatus(const char* code, const char*)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_session)
        m_session->queueStatusCode(code);
}

void PeerSessionTransport::onConnectionEvent(int type)
{
    if (type != RtmfpConnection::kGroupsReadyEvent)
        return;
    m_groupsReady = true;
    m_peerInfoDue = true;
}

void PeerSessionTransport::onSessionUpdate() { m_peerInfoDue = true; }

bool PeerSessionTransport::takeOutgoing(RtmfpStreamRecord* record, RtmfpStreamMessage& out)
{
    // Streams do not ride on the peer session yet: only the connection's
    // own queue has messages for it.
    if (record)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_queue)
        return false;
    uint32_t streamId = 0;
    uint32_t timestamp = 0;
    std::unique_ptr<media::stream::KmxTag> message(
        static_cast<qnet::RtmpMessageSource&>(*m_queue).nextMessage(kQueueOwnerTag, streamId, timestamp));
    if (!message)
        return false;
    out.type = message->kind();
    out.timestamp = timestamp;
    out.streamId = streamId;
    out.payload.assign(message->data(), message->data() + message->dataSize());
    out.record = nullptr;
    return true;
}

void PeerSessionTransport::dispatchIncoming(const RtmfpStreamMessage& message)
{
    if (message.record)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_queue)
        m_queue->pushIncoming(m_queue->makeRtmpMessage(message.type, message.payload.data(), uint32_t(message.payload.size()), message.timestamp));
}

void PeerSessionTransport::onIncomingPeerFlow(int32_t pending, uint32_t streamId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_session)
        m_pendingPeers.emplace_back(pending, streamId);
}

void PeerSessionTransport::onTransportFailed() { m_failed = true; }

} // namespace coreplayer
