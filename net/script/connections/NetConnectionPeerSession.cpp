// A session over the peer-to-peer adapter: the connect of an "rtmfp:" URL,
// serverless or toward a server, and what the frame service and the
// natives ask of it.

#include "net/script/connections/NetConnectionSession.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/tags/KmxTag.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "net/script/connections/SessionStreamLink.h"

namespace coreplayer {

// Starts the peer transport for a session and turns what happens on its streams into script status
// events. Once started, m_peer stands in for the ordinary transport when openness is asked about;
// a failed start empties it again. Streams taken up from peers are kept alive by roots in
// m_peerStreamObjects until they end. Their statuses reach the script as info objects on the
// connection, either at once or through a queue that is drained separately.
bool NetConnectionSession::startPeerSession(const std::string& text, const UrlResolution& resolved, const ConnectFacts& facts,
    std::span<const legacy::ScriptAtom> extra)
{
    m_peer = std::make_unique<PeerSessionTransport>(*this, *m_queue, m_list.peerSettings());
    m_transport->setHostsPeerSession();
    const bool serverless = isBareRtmfp(text);
    std::string host;
    uint16_t port = 0;
    if (!serverless) {
        // The connect command leaves first, through the handoff, as on an
        // RTMP route; the rest waits behind it for the reply.
        const std::vector<uint8_t> direct = connectCommandBytes(resolved, text, facts, false, extra);
        m_transport->handoff().hold(m_queue->makeRtmpMessage(kAmf0Command, direct.data(), uint32_t(direct.size()), playerTime()));
        // RTMP gives the connect command transaction 1, so later commands count from 2.
        m_nextTransactionId = 2;
        host = resolved.host();
        // A URL port of 0 or below falls back to the configured one; with port 8000 in the URL,
        // 8000 is used.
        const int32_t given = resolved.port() > 0 ? resolved.port() : m_list.transportSettings().ports.rtmfp;
        port = uint16_t(given);
    }
    if (m_peer->start(serverless ? std::string("rtmfp:") : resolved.url(), host, port)) {
        peerSessionStarted();
        return true;
    }
    // The move leaves m_peer null, so transportOpen() answers from m_transport again.
    m_peer->detach();
    m_list.retirePeer(std::move(m_peer));
    return false;
}

bool NetConnectionSession::transportOpen() const { return m_peer ? m_peer->isOpen() : m_transport->isOpen(); }

bool NetConnectionSession::hasConnectedPeerSession() const { return m_peer && m_peer->groupsReady() && m_peer->isOpen() && isConnected(); }

bool NetConnectionSession::takeUpPeerFlow(int32_t pending)
{
    if (!m_scriptObject || !m_peer)
        return false;
    legacy::ScriptObject* made = m_heap.makeObject();
    // Rooted before the constructor runs, since that can allocate and collect. Every early return
    // below drops the root, and the object with it.
    auto hold = std::make_unique<legacy::ScriptObjectRoot>(made);
    const legacy::ScriptAtom args[] = {legacy::ScriptAtom::object(m_scriptObject), m_heap.string(kPeerStreamName)};
    legacy::ScriptObject* stream = legacy::constructGlobalByName(m_heap, "NetStream", made, args);
    // A constructor may return some other object; only the one made and rooted here is accepted.
    media::stream::NetStreamCore* core = stream == made ? media::stream::NetStreamCore::of(stream) : nullptr;
    if (!core || !m_peer->attachPeer(pending, *core))
        return false;
    // The root must be stored before the event, because the handler may run script that ends this
    // stream.
    m_peerStreamObjects.push_back(std::move(hold));
    dispatchStreamStatus("NetStream.Connect.Success", stream);
    return true;
}

void NetConnectionSession::peerStreamClosed(media::stream::NetStreamCore& stream)
{
    dispatchStreamEvent(stream, "NetStream.Connect.Closed", "status");
}

void NetConnectionSession::dispatchStreamEvent(media::stream::NetStreamCore& stream, const char* code, const char* level)
{
    if (legacy::ScriptObject* object = stream.legacyObject())
        dispatchStreamStatus(code, object, level);
}

// Only queues the status, so no script handler runs inside the caller; deliverStreamStatuses()
// sends it later.
void NetConnectionSession::postStreamStatus(media::stream::NetStreamCore& stream, const char* code, const char* level)
{
    m_streamStatuses.push_back({&stream, code, level});
}

void NetConnectionSession::deliverStreamStatuses()
{
    // One at a time: a handler may close or make streams.
    while (!m_streamStatuses.empty()) {
        // Copied and removed before dispatch, as a handler may post further statuses and
        // reallocate the vector.
        const StreamStatus status = m_streamStatuses.front();
        m_streamStatuses.erase(m_streamStatuses.begin());
        const std::vector<media::stream::NetStreamCore*> linked = m_streams->linkedStreams();
        // The queued pointer may outlive its stream, so it is compared with the linked streams
        // before it is dereferenced. A status for an unlinked stream is dropped.
        if (std::find(linked.begin(), linked.end(), status.stream) != linked.end())
            dispatchStreamEvent(*status.stream, status.code, status.level);
    }
}

void NetConnectionSession::peerStreamEnded(media::stream::NetStreamCore& stream)
{
    legacy::ScriptObject* object = stream.legacyObject();
    std::erase_if(m_peerStreamObjects, [&](const auto& root) { return root->get() == object; });
}

bool NetConnectionSession::dispatchStreamStatus(const char* code, legacy::ScriptObject* stream, const char* level)
{
    if (!m_scriptObject)
        return false;
    legacy::ScriptObject* info = m_heap.makeObject();
    // Keeps the info object alive while the strings below are allocated.
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("code", m_heap.string(code));
    info->setMemberByName("level", m_heap.string(level));
    info->setMemberByName("stream", legacy::ScriptAtom::object(stream));
    return dispatchStatusObject(info);
}

int32_t NetConnectionSession::maxPeerConnections() const
{
    // Read from the script object at each call, so a changed limit applies to the next query.
    // Nothing is coerced at this point: the string "20" gives the default, the number 20 gives 20.
    const legacy::ScriptAtom limit = m_scriptObject ? m_scriptObject->getMember("maxPeerConnections") : legacy::ScriptAtom();
    if (!limit.isNumber())
        return PeerSessionTransport::kDefaultMaxPeers;
    return legacy::atomToInt(limit, m_heap.rules());
}

} // namespace coreplayer
