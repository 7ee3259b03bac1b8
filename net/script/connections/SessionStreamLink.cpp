/*
 * Answers what a NetStreamCore asks of its connection by passing it to the NetConnectionSession,
 * and keeps the list of streams linked to that connection. The progressive services are optional
 * hooks, each with a fallback when it is not set. Peer and group requests go to the session's
 * PeerSessionTransport, which may be absent. m_streams is guarded by m_lock: service and
 * detachStreams let go of it before they call into a stream, while withStream keeps it during its
 * callback.
 */
#include "net/script/connections/SessionStreamLink.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/progressive/LoaderFeed.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"
#include "player/core/globals/LogCategories.h"
#include "net/script/connections/PeerSessionTransport.h"

#include <algorithm>

namespace coreplayer {

using media::stream::NetStreamCore;

legacy::ScriptHeap& SessionStreamLink::heap() { return m_session.heap(); }

bool SessionStreamLink::connectedToNull() const { return m_session.kind() == NetConnectionSession::Kind::Null; }

std::string SessionStreamLink::sandboxRoot() const
{
    const auto& services = m_session.list().progressiveServices();
    return services.sandboxRoot ? services.sandboxRoot() : std::string();
}

std::string SessionStreamLink::resolveURL(NetStreamCore& stream, const std::string& url) const
{
    const auto& services = m_session.list().progressiveServices();
    // Without a hook the URL is used as it was given.
    return services.resolveURL ? services.resolveURL(stream, url) : url;
}

bool SessionStreamLink::navigationRefused(NetStreamCore& stream, const std::string& url) const
{
    const auto& services = m_session.list().progressiveServices();
    // Without a hook nothing is refused, the opposite of requestPermission, which then denies.
    return services.navigationRefused && services.navigationRefused(stream, url);
}

std::unique_ptr<media::stream::FeedTransfer> SessionStreamLink::startDownload(NetStreamCore& stream, const std::string& url,
    media::stream::LoaderFeed& feed)
{
    const auto& services = m_session.list().progressiveServices();
    // Null when no hook is set, so the caller must be ready for a download that never starts.
    return services.startDownload ? services.startDownload(stream, url, feed) : nullptr;
}

void SessionStreamLink::requestPermission(NetStreamCore& stream, const std::string& url, std::function<void(bool allowed)> answer)
{
    const auto& services = m_session.list().progressiveServices();
    // Without a hook the answer comes before this function returns, so the caller must have its
    // state in place before asking.
    if (services.requestPermission)
        services.requestPermission(stream, url, std::move(answer));
    else
        answer(false);
}

uint32_t SessionStreamLink::playerTime() const { return m_session.clockTime(); }

bool SessionStreamLink::statisticsLogOn() const { return logCategoryEnabled(kLogExtVideo); }

// The line goes through "%s" so that a percent sign in it is not read as a format.
void SessionStreamLink::writeStatisticsLine(const std::string& line) { logCategoryMessage(kLogExtVideo, "%s", line.c_str()); }

void SessionStreamLink::processFigures(double& cpuSeconds, double& memoryBytes) const
{
    // Zeroed first, so the caller gets defined figures when no hook is set.
    cpuSeconds = 0;
    memoryBytes = 0;
    if (const auto& figures = m_session.list().processFigures())
        figures(cpuSeconds, memoryBytes);
}

media::stream::StreamSoundOutput* SessionStreamLink::soundOutput() { return m_session.soundOutput(); }
media::stream::StreamDecoderSource* SessionStreamLink::decoders() { return m_session.decoders(); }

uint32_t SessionStreamLink::capabilities() const { return m_session.capabilities(); }

std::string SessionStreamLink::uri() const
{
    // The text "null", not an empty string, stands for a null connection and for a session without
    // a script object. Otherwise the value is read from the object's "uri" member and converted by
    // the heap's rules.
    if (connectedToNull() || !m_session.scriptObject())
        return "null";
    return legacy::atomToCString(m_session.scriptObject()->getMember("uri"), m_session.heap().rules());
}

qnet::RtmpQueueConnection* SessionStreamLink::queueConnection() { return m_session.transport(); }

qnet::RtmpProtocolEngine* SessionStreamLink::writer()
{
    // Null while the session has no transport, so callers must check before writing.
    return m_session.transport() ? &m_session.transport()->engine() : nullptr;
}

uint32_t SessionStreamLink::addPendingCall(legacy::ScriptObject* responder) { return m_session.addPendingCall(responder); }

int SessionStreamLink::answerPendingCall(uint32_t transaction, bool isResult, const legacy::ScriptAtom& value)
{
    return m_session.answerPendingCall(transaction, isResult, value);
}

void SessionStreamLink::sendConnectionCommand(std::span<const uint8_t> payload) { m_session.sendCommandBytes(payload); }

void SessionStreamLink::sendUserControl(std::span<const uint8_t> payload) { m_session.sendUserControl(payload); }

bool SessionStreamLink::sendPeerMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    PeerSessionTransport* peer = m_session.peerSession();
    // False when there is no peer session as well as when the send fails; peerStreamFacts follows
    // the same pattern and then leaves 'out' untouched.
    return peer && peer->sendStreamMessage(stream, kind, bytes, timestamp);
}

bool SessionStreamLink::peerStreamFacts(NetStreamCore& stream, PeerStreamFacts& out)
{
    PeerSessionTransport* peer = m_session.peerSession();
    return peer && peer->streamFacts(stream, out);
}

// Says only that a peer session exists, not that its groups are ready.
bool SessionStreamLink::routesGroups() const { return m_session.peerSession() != nullptr; }

void SessionStreamLink::openGroupStream(NetStreamCore& stream)
{
    PeerSessionTransport* peer = m_session.peerSession();
    // The failure status is posted only when a peer session was there to refuse; without one the
    // call does nothing and tells the stream nothing.
    if (peer && !peer->openGroupStream(stream))
        m_session.postStreamStatus(stream, "NetStream.Connect.Failed", "error");
}

bool SessionStreamLink::publishToGroup(NetStreamCore& stream, const std::string& name)
{
    PeerSessionTransport* peer = m_session.peerSession();
    return peer && peer->publishToGroup(stream, name);
}

void SessionStreamLink::unpublishFromGroup(NetStreamCore& stream)
{
    if (PeerSessionTransport* peer = m_session.peerSession())
        peer->unpublishFromGroup(stream);
}

int SessionStreamLink::playFromGroup(NetStreamCore& stream, const std::string& name)
{
    PeerSessionTransport* peer = m_session.peerSession();
    return peer ? peer->playFromGroup(stream, name) : 1;
}

bool SessionStreamLink::sendGroupMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    PeerSessionTransport* peer = m_session.peerSession();
    return peer && peer->sendGroupMessage(stream, kind, bytes, timestamp);
}

uint32_t SessionStreamLink::newPeerStreamId()
{
    // Zero tells the caller that there is no peer session, and no number is used up.
    if (!m_session.peerSession())
        return 0;
    const uint32_t id = m_nextPeerStreamId;
    // The numbers go round: the call that returns kLastPeerStreamId sets the next one to
    // kFirstPeerStreamId.
    m_nextPeerStreamId = id == kLastPeerStreamId ? kFirstPeerStreamId : id + 1;
    return id;
}

std::vector<NetStreamCore*> SessionStreamLink::linkedStreams()
{
    // The caller gets a copy of the list, but the pointers are not owned, and a stream may be
    // unlinked as soon as the lock is released.
    std::lock_guard hold(m_lock);
    return m_streams;
}

void SessionStreamLink::linkStream(NetStreamCore& stream)
{
    std::lock_guard hold(m_lock);
    // Linking twice leaves one entry, so service runs a stream once per pass.
    if (std::find(m_streams.begin(), m_streams.end(), &stream) == m_streams.end())
        m_streams.push_back(&stream);
}

void SessionStreamLink::unlinkStream(NetStreamCore& stream)
{
    {
        std::lock_guard hold(m_lock);
        // A stream that is not in the list is no error here; detachStreams relies on that.
        m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), &stream), m_streams.end());
    }
    // Outside the list's lock: the peer session's dispatch takes its own
    // lock before this one.
    if (PeerSessionTransport* peer = m_session.peerSession())
        peer->forgetStream(stream);
    // Told to the session even when there is no peer session.
    m_session.peerStreamEnded(stream);
}

void SessionStreamLink::closePeerStream(NetStreamCore& stream)
{
    // The second half of unlinkStream: the stream stays in the list and is still serviced, and
    // only its peer side ends.
    if (PeerSessionTransport* peer = m_session.peerSession())
        peer->forgetStream(stream);
    m_session.peerStreamEnded(stream);
}

bool SessionStreamLink::withStream(uint32_t streamId, const std::function<void(qnet::RtmpStreamEndpoint&)>& use)
{
    // Held while 'use' runs, so another thread cannot unlink the stream in the middle of it.
    std::lock_guard hold(m_lock);
    for (NetStreamCore* stream : m_streams) {
        // The id is compared only once it is bound. The first match is used and the search ends;
        // false means that no linked stream has this id.
        if (stream->streamIdBound() && stream->streamId() == streamId) {
            use(stream->endpoint());
            return true;
        }
    }
    return false;
}

void SessionStreamLink::service()
{
    // A stream's handlers may close or make streams: walk a copy, and skip
    // any that left meanwhile.
    std::vector<NetStreamCore*> streams;
    {
        std::lock_guard hold(m_lock);
        streams = m_streams;
    }
    for (NetStreamCore* stream : streams) {
        bool linked = false;
        {
            // The pointer is only compared until it is found in the list, since a stream that left
            // during this pass may already be destroyed. Streams linked during the pass wait for
            // the next one.
            std::lock_guard hold(m_lock);
            linked = std::find(m_streams.begin(), m_streams.end(), stream) != m_streams.end();
        }
        if (linked)
            stream->service();
    }
}

void SessionStreamLink::detachStreams()
{
    // The list is read afresh each turn, because detaching one stream may change it.
    for (;;) {
        NetStreamCore* stream = nullptr;
        {
            std::lock_guard hold(m_lock);
            if (m_streams.empty())
                return;
            stream = m_streams.back();
        }
        // detach unlinks it.
        stream->detach();
        // Makes sure the entry is gone, without which the loop would take the same stream again.
        // After a detach that already unlinked it, forgetStream and peerStreamEnded run a second
        // time for the stream and must tolerate that.
        unlinkStream(*stream);
    }
}

size_t SessionStreamLink::streamCount() const
{
    // The count is true only for the moment of the lock.
    std::lock_guard hold(m_lock);
    return m_streams.size();
}

} // namespace coreplayer
