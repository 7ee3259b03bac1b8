#include "net/script/connections/PeerSessionTransport.h"

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/script/connections/NetConnectionSession.h"

#include <algorithm>

namespace coreplayer {

namespace {

// The owner tag the session's queue was registered with.
constexpr uint32_t kQueueOwnerTag = 2;

// A peer's stream carries no protocol control of the route (chunk size,
// abort, acknowledgements, window, bandwidth): only User Control events
// of their full size, and messages.
bool peerMayDeliver(const RtmfpStreamMessage& message)
{
    if (message.type == 4)
        return message.payload.size() >= 6;
    return message.type > 6;
}

} // namespace

PeerSessionTransport::PeerSessionTransport(NetConnectionSession& session, qnet::RtmpMessageQueue& queue, RtmfpConnectionSettings settings)
    : m_session(&session)
    , m_queue(&queue)
    , m_adapter(std::make_unique<RtmfpConnection>(static_cast<RtmfpConnectionOwner*>(this), nullptr, std::move(settings)))
{
}

// The adapter goes first: its loop calls this object until it has ended.
PeerSessionTransport::~PeerSessionTransport()
{
    m_adapter.reset();
    for (auto& entry : m_peerStreams)
        entry->record->release();
}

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
    std::vector<GroupStream> groupStreams;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        groupStreams = m_groupStreams;
    }
    for (const GroupStream& entry : groupStreams)
        closeGroupStream(*entry.stream);
    std::vector<std::unique_ptr<PeerStream>> streams;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_session = nullptr;
        m_queue = nullptr;
        m_pendingPeers.clear();
        streams.swap(m_peerStreams);
    }
    for (auto& entry : streams) {
        m_adapter->closeStream(entry->record);
        releaseRecord(entry->record);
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

bool PeerSessionTransport::attachPeer(int32_t pending, media::stream::NetStreamCore& stream)
{
    auto* record = new RtmfpStreamRecord;
    PeerStream* entry = nullptr;
    {
        // Known before the flow attaches: what it holds arrives at once.
        std::lock_guard<std::mutex> hold(m_lock);
        m_peerStreams.push_back(std::make_unique<PeerStream>(PeerStream {&stream, record, {}}));
        entry = m_peerStreams.back().get();
    }
    const bool attached = m_adapter->attachIncomingFlow(record, pending);
    if (attached) {
        // The record took the peer's stream id on the adapter's thread.
        stream.takePeer(record->streamId);
        entry->opened = m_adapter->openStreamFlows(record);
        return true;
    }
    forgetStream(stream);
    return false;
}

PeerSessionTransport::PeerStream* PeerSessionTransport::peerStreamOf(const RtmfpStreamRecord* record)
{
    for (auto& entry : m_peerStreams)
        if (entry->record == record)
            return entry.get();
    return nullptr;
}

bool PeerSessionTransport::sendStreamMessage(media::stream::NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes,
    uint32_t timestamp)
{
    RtmfpStreamRecord* made = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_session)
            return false;
        auto at = std::find_if(m_peerStreams.begin(), m_peerStreams.end(), [&](const auto& entry) { return entry->stream == &stream; });
        if (at == m_peerStreams.end()) {
            // A stream that plays from a peer gets its record now.
            if (stream.farPeerId().empty())
                return false;
            made = new RtmfpStreamRecord;
            made->streamId = stream.streamId();
            made->farPeerId = stream.farPeerId();
            m_peerStreams.push_back(std::make_unique<PeerStream>(PeerStream {&stream, made, {}}));
            at = m_peerStreams.end() - 1;
        }
        PeerStream& entry = **at;
        const bool media = kind == media::stream::KmxTag::kAudio || kind == media::stream::KmxTag::kVideo;
        if (media && entry.mediaBytes + bytes.size() > kMediaQueueBytes)
            return false;
        RtmfpStreamMessage message;
        message.type = kind;
        message.timestamp = timestamp;
        message.streamId = stream.streamId();
        message.payload.assign(bytes.begin(), bytes.end());
        message.record = entry.record;
        entry.outgoing.push_back(std::move(message));
        using Kind = media::stream::NetStreamCore::ReliableKind;
        entry.reliable = {stream.reliable(Kind::kAudioReliable), stream.reliable(Kind::kVideoReliable), stream.reliable(Kind::kDataReliable)};
        if (media)
            entry.mediaBytes += bytes.size();
        // Until its data flow is open the record is offered it again (the
        // entry and its record stay while the player's thread is here).
        if (!entry.opened)
            made = entry.record;
    }
    // Outside the lock: the data flow toward the peer, and the writer's turns.
    if (made) {
        const bool opened = m_adapter->openStreamFlows(made);
        std::lock_guard<std::mutex> hold(m_lock);
        if (PeerStream* entry = peerStreamOf(made))
            entry->opened = opened;
    }
    m_adapter->wakeFlows();
    return true;
}

RtmfpStreamRecord* PeerSessionTransport::recordOf(const media::stream::NetStreamCore& stream)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& entry : m_peerStreams)
        if (entry->stream == &stream)
            return entry->record;
    return nullptr;
}

bool PeerSessionTransport::streamFacts(media::stream::NetStreamCore& stream, media::stream::StreamConnectionLink::PeerStreamFacts& out)
{
    RtmfpStreamRecord* record = recordOf(stream);
    // The record stays while the player's thread is here (only it forgets
    // streams); its facts are the adapter thread's.
    if (!record)
        return false;
    return m_adapter->callOnRtmfpThread([&] {
        out.farPeerId = record->farPeerId;
        out.nearNonce = record->nearNonce;
        out.farNonce = record->farNonce;
    }) == RtmfpCallQueue::Result::Ran;
}

bool PeerSessionTransport::recordReliability(media::stream::NetStreamCore& stream, rtmfpstream::Reliability& out)
{
    RtmfpStreamRecord* record = recordOf(stream);
    if (!record)
        return false;
    return m_adapter->callOnRtmfpThread([&] { out = record->reliable; }) == RtmfpCallQueue::Result::Ran;
}

void PeerSessionTransport::forgetStream(media::stream::NetStreamCore& stream)
{
    // What the stream queued last (its closeStream command among them)
    // goes before its flows close.
    if (RtmfpStreamRecord* record = recordOf(stream))
        m_adapter->flushStream(record);
    closeGroupStream(stream);
    std::unique_ptr<PeerStream> gone;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = std::find_if(m_peerStreams.begin(), m_peerStreams.end(), [&](const auto& entry) { return entry->stream == &stream; });
        if (at == m_peerStreams.end())
            return;
        gone = std::move(*at);
        m_peerStreams.erase(at);
    }
    m_adapter->closeStream(gone->record);
    releaseRecord(gone->record);
}

void PeerSessionTransport::releaseRecord(RtmfpStreamRecord* record)
{
    if (m_adapter->callOnRtmfpThread([record] { record->release(); }) != RtmfpCallQueue::Result::Ran)
        record->release();
}

std::vector<media::stream::NetStreamCore*> PeerSessionTransport::takeClosedPeers()
{
    std::vector<RtmfpStreamRecord*> records;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& entry : m_peerStreams)
            if (!entry->closedReported)
                records.push_back(entry->record);
    }
    std::vector<media::stream::NetStreamCore*> closed;
    if (records.empty())
        return closed;
    std::vector<RtmfpStreamRecord*> gone;
    // The records stay while the player's thread is here.
    m_adapter->callOnRtmfpThread([&] {
        for (RtmfpStreamRecord* record : records)
            if (record->closedByPeer)
                gone.push_back(record);
    });
    std::lock_guard<std::mutex> hold(m_lock);
    for (RtmfpStreamRecord* record : gone) {
        if (PeerStream* entry = peerStreamOf(record)) {
            entry->closedReported = true;
            closed.push_back(entry->stream);
        }
    }
    return closed;
}

size_t PeerSessionTransport::peerStreamCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_peerStreams.size();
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
    std::lock_guard<std::mutex> hold(m_lock);
    if (record) {
        PeerStream* entry = peerStreamOf(record);
        if (!entry || entry->outgoing.empty())
            return false;
        out = std::move(entry->outgoing.front());
        entry->outgoing.pop_front();
        record->reliable = entry->reliable;
        if (out.type == media::stream::KmxTag::kAudio || out.type == media::stream::KmxTag::kVideo)
            entry->mediaBytes -= std::min(entry->mediaBytes, out.payload.size());
        return true;
    }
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
    std::lock_guard<std::mutex> hold(m_lock);
    if (message.record) {
        // A peer's message on a stream's record: into that stream, as if
        // the connection's route had read it.
        PeerStream* entry = peerStreamOf(message.record);
        // The record's id, not the core's: the core takes it on the
        // player's thread while the attached flow may already deliver.
        if (entry && peerMayDeliver(message))
            injectInto(*entry->stream, message.streamId, message.type, message.payload.data(), message.payload.size(), message.timestamp);
        return;
    }
    if (m_queue)
        m_queue->pushIncoming(m_queue->makeRtmpMessage(message.type, message.payload.data(), uint32_t(message.payload.size()), message.timestamp));
}

void PeerSessionTransport::injectInto(media::stream::NetStreamCore& stream, uint32_t streamId, uint8_t type, const uint8_t* payload,
    size_t length, uint32_t timestamp)
{
    qnet::RtmpConnection* route = m_session ? m_session->transport() : nullptr;
    if (!route || !m_queue)
        return;
    media::stream::KmxTag* tag = m_queue->makeRtmpMessage(type, payload, uint32_t(length), timestamp);
    tag->setStreamId(streamId);
    route->injectIncoming(tag, &stream.endpoint());
}

void PeerSessionTransport::onIncomingPeerFlow(int32_t pending, uint32_t streamId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_session)
        m_pendingPeers.emplace_back(pending, streamId);
}

void PeerSessionTransport::onTransportFailed() { m_failed = true; }

} // namespace coreplayer
