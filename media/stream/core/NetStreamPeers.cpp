// Streams between peers: a direct publisher (a stream made with
// "directConnections") publishes a name, and the streams made for the
// peers that play it are its subscribers, each fed a copy of what it
// publishes; the commands a peer sends on its stream (play, pause,
// receiveAudio and receiveVideo, closeStream, calls of the client's
// handlers) and the statuses sent back to it.
//
// Every list here is the connection's list of streams or a publisher's
// subscribers (under its subscriber lock); player thread only.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <algorithm>
#include <cmath>

namespace media::stream {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// A missing argument reads as undefined, so callers handle a short call and an explicit undefined
// the same way.
ScriptAtom arg(std::span<const ScriptAtom> args, size_t i) { return i < args.size() ? args[i] : ScriptAtom::undefined(); }

// "/name" for "name"; names with their "/" are kept.
std::string slashed(std::string_view name) { return name.rfind('/', 0) == 0 ? std::string(name) : "/" + std::string(name); }

// Descriptions name the stream without its "/".
std::string bare(const std::string& name) { return name.rfind('/', 0) == 0 ? name.substr(1) : name; }

// An exact comparison on numbers only: the string "-1" or the number -1.5 does not match -1.
bool isInteger(const ScriptAtom& value, double wanted) { return value.isNumber() && value.numberValue() == wanted; }

// A video message's first byte names a keyframe in its upper four bits.
bool isKeyframe(std::span<const uint8_t> bytes) { return !bytes.empty() && (bytes[0] >> 4) == 1; }

} // namespace

// The two flags set here are what publishDirect looks at later: the first lets it find this
// stream, the second has it added as a subscriber.
void NetStreamCore::takePeer(uint32_t streamId)
{
    // Made with a placeholder name, it now has its peer.
    m_farPeerId.clear();
    m_madeForPeer = true;
    m_waitingSubscriber = true;
    assignStreamId(streamId);
}

// A far ID kept on the stream wins over the connection's. Without a connection, a peer route or
// known facts, the nonces come back empty, as does the answer to any other method.
std::string NetStreamCore::peerText(int32_t method)
{
    StreamConnectionLink::PeerStreamFacts facts;
    const bool known = m_connection && peerRouted() && m_connection->peerStreamFacts(*this, facts);
    if (method == kGetFarID)
        return m_farPeerId.empty() ? facts.farPeerId : m_farPeerId;
    if (!known)
        return std::string();
    return method == kGetNearNonce ? facts.nearNonce : method == kGetFarNonce ? facts.farNonce : std::string();
}

// Bytes are counted only once the connection has taken the message. sendPublished relies on the
// result to tell whether a subscriber's flow missed a picture.
bool NetStreamCore::sendToPeer(uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    if (!m_connection || !m_connection->sendPeerMessage(*this, kind, bytes, timestamp))
        return false;
    countSentBytes(kind, uint32_t(bytes.size()));
    return true;
}

// Tells the far side, where raiseStatus tells this side's listeners. The status travels as an
// onStatus command on the data channel.
void NetStreamCore::sendPeerStatus(const char* level, const char* code, const std::string& description)
{
    ScriptObject* info = m_heap.makeObject();
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("level", m_heap.string(level));
    info->setMemberByName("code", m_heap.string(code));
    if (!description.empty())
        info->setMemberByName("description", m_heap.string(description));
    // Four values in a command's order: name, transaction 0 (no reply wanted), null, then the info
    // object. onCommandMessage at the receiving end drops an onStatus with fewer, and reads the
    // object at index 3.
    const ScriptAtom values[] = {m_heap.string("onStatus"), m_heap.number(0), ScriptAtom::null(), ScriptAtom::object(info)};
    uint8_t kind = 0;
    const std::vector<uint8_t> bytes = writeValues(values, kind, kAmf0Command, kAmf3Command);
    sendOnChannel(kDataChannel, kind, bytes, playerTime());
}

void NetStreamCore::raiseStatus(const char* code, const char* level, const std::string& description)
{
    StreamStatus status;
    status.code = code;
    status.level = level;
    if (!description.empty())
        status.description = description;
    dispatchStatus(status);
}

// Each subscriber goes back to waiting but keeps its played name, so a later publish of that name
// can pick it up again.
void NetStreamCore::releaseSubscribers()
{
    // Built before the loop because the published name is cleared at the end.
    const std::string description = bare(m_publishedName) + " is now unpublished.";
    // The loop runs over a copy of the list, since removeSubscriber takes the lock and erases from
    // the list itself.
    for (NetStreamCore* subscriber : subscribers()) {
        removeSubscriber(*subscriber);
        subscriber->sendPeerStatus("status", "NetStream.Play.UnpublishNotify", description);
    }
    m_publishedName.clear();
}

void NetStreamCore::statusLevelMessage(const char* level, const char* code, const std::string& description)
{
    sendPeerStatus(level, code, description);
}

void NetStreamCore::sendSampleAccess()
{
    const ScriptAtom values[] = {m_heap.string("|RtmpSampleAccess"), ScriptAtom::boolean(m_audioSampleAccess),
        ScriptAtom::boolean(m_videoSampleAccess)};
    uint8_t kind = 0;
    const std::vector<uint8_t> bytes = writeValues(values, kind, kAmf0Data, kAmf3Data);
    // Rounding undoes the trip through seconds: 1234 ms becomes 1.234 s, and if the product fell
    // just under 1234 a plain cast would give 1233.
    sendOnChannel(kDataChannel, kind, bytes, uint32_t(std::lround(clockSeconds() * 1000)));
}

// Sent before the play statuses, so the peer has the access flags and the begin event first.
// Stream id 258, for example, goes out as the bytes 0 0 0 0 1 2.
void NetStreamCore::sendStreamBegin()
{
    sendSampleAccess();
    // Event 0 and the stream's id, big-endian.
    const std::vector<uint8_t> bytes = {0, 0, uint8_t(m_streamId >> 24), uint8_t(m_streamId >> 16), uint8_t(m_streamId >> 8),
        uint8_t(m_streamId)};
    sendOnChannel(kDataChannel, 4, bytes, playerTime());
}

double NetStreamCore::clockSeconds() const { return playerTime() / 1000.0; }

// The list can include this stream itself, so callers that act on the others must compare with
// this. It is empty without a connection.
std::vector<NetStreamCore*> NetStreamCore::directPublishers() const
{
    std::vector<NetStreamCore*> out;
    if (!m_connection)
        return out;
    for (NetStreamCore* stream : m_connection->linkedStreams())
        if (stream->m_directPublisher)
            out.push_back(stream);
    return out;
}

// Returns a copy taken under the lock, so callers can change the real list while they walk it.
std::vector<NetStreamCore*> NetStreamCore::subscribers() const
{
    std::lock_guard hold(m_subscriberLock);
    return m_subscribers;
}

// Adding a stream twice leaves one entry, so it is not fed double; the waiting flag is cleared
// either way.
void NetStreamCore::addSubscriber(NetStreamCore& subscriber)
{
    std::lock_guard hold(m_subscriberLock);
    if (std::find(m_subscribers.begin(), m_subscribers.end(), &subscriber) == m_subscribers.end())
        m_subscribers.push_back(&subscriber);
    subscriber.m_waitingSubscriber = false;
}

// The result tells callers whether this publisher was the one serving the stream. The waiting flag
// changes only on a real removal, so asking a publisher that does not serve it has no effect.
bool NetStreamCore::removeSubscriber(NetStreamCore& subscriber)
{
    std::lock_guard hold(m_subscriberLock);
    auto at = std::find(m_subscribers.begin(), m_subscribers.end(), &subscriber);
    if (at == m_subscribers.end())
        return false;
    m_subscribers.erase(at);
    subscriber.m_waitingSubscriber = true;
    return true;
}

// The script's onPeerConnect can refuse a subscriber, but only by returning the boolean false. No
// object, no handler, or an answer such as undefined, null or 0 lets the peer in.
bool NetStreamCore::notifyPeerConnect(NetStreamCore& subscriber)
{
    if (!m_legacyObject)
        return true;
    legacy::ScriptObjectRoot hold(m_legacyObject);
    const ScriptAtom args[] = {subscriber.m_legacyObject ? ScriptAtom::object(subscriber.m_legacyObject) : ScriptAtom::null()};
    ScriptAtom answer;
    if (!legacy::callMethod(m_legacyObject, "onPeerConnect", args, answer))
        return true;
    return !(answer.isBoolean() && !answer.booleanValue());
}

// An ordinary stream sends once on its channel. A direct publisher sends one copy per subscriber,
// filtered by what that subscriber paused or switched off.
void NetStreamCore::sendPublished(int channel, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    if (!m_directPublisher) {
        sendOnChannel(channel, kind, std::vector<uint8_t>(bytes.begin(), bytes.end()), timestamp);
        return;
    }
    // Held through the sends, so no subscriber can leave the list while the loop uses its pointer.
    std::lock_guard hold(m_subscriberLock);
    for (NetStreamCore* subscriber : m_subscribers) {
        if (subscriber->m_peerPaused)
            continue;
        if (channel == kAudioChannel && !subscriber->m_receiveAudio)
            continue;
        // Audio and data do not build on earlier messages the way pictures do, so a refused one is
        // dropped without further bookkeeping.
        if (channel != kVideoChannel) {
            subscriber->sendToPeer(kind, bytes, timestamp);
            continue;
        }
        if (!subscriber->m_receiveVideo)
            continue;
        // A subscriber whose flow could not take a picture waits for the
        // next keyframe its flow takes.
        if (subscriber->m_waitingForKeyframe && !isKeyframe(bytes))
            continue;
        // Say a picture starting 0x27 is refused: the flag goes up, later 0x27 pictures are
        // skipped, and the next one starting 0x17 (upper bits 1) is tried. If it is taken, the
        // flag clears; if not, the wait goes on.
        const bool taken = subscriber->sendToPeer(kind, bytes, timestamp);
        subscriber->m_waitingForKeyframe = !taken;
    }
}

// True means the call was dealt with here, even when it ended in an error status; false means this
// is no direct publisher and nothing was done.
bool NetStreamCore::publishDirect(std::span<const ScriptAtom> args)
{
    if (peerRouted() && !m_directPublisher) {
        raiseStatus("NetStream.Publish.Failed", "error", "");
        return true;
    }
    if (!m_directPublisher)
        return false;
    const ScriptAtom name = arg(args, 3);
    if (name.isBoolean() && !name.booleanValue()) {
        // Unpublishing: the subscribers wait again.
        const std::string old = m_publishedName;
        // Clears the published name, which is why it was copied first for the status below.
        releaseSubscribers();
        m_mode = Mode::Idle;
        raiseStatus("NetStream.Unpublish.Success", "status", bare(old) + " is now unpublished.");
        return true;
    }
    // An empty name must be caught before slashed, which would turn it into "/".
    if (!name.isString() || name.stringValue().empty()) {
        raiseStatus("NetStream.Publish.BadName", "error", "");
        return true;
    }
    // Names are compared with their slash, so "cam" and "/cam" are the same publication.
    const std::string published = slashed(name.stringValue());
    // Another publisher of the same name is unpublished and closed.
    for (NetStreamCore* other : directPublishers()) {
        if (other == this || other->m_publishedName != published)
            continue;
        const std::string description = bare(other->m_publishedName) + " is now unpublished.";
        other->raiseStatus("NetStream.Unpublish.Success", "status", description);
        other->close(false);
    }
    // Publishing again, even under the same name, first ends the old publication. The status comes
    // before the release because the release clears the name.
    if (!m_publishedName.empty()) {
        raiseStatus("NetStream.Unpublish.Success", "status", bare(m_publishedName) + " is now unpublished.");
        releaseSubscribers();
    }
    // Set only after the release above, which would otherwise wipe it.
    m_publishedName = published;
    startPublishing(true);
    const std::string nowPublished = bare(published) + " is now published.";
    // The peers waiting for the name play it now, when the script lets them.
    for (NetStreamCore* stream : m_connection ? m_connection->linkedStreams() : std::vector<NetStreamCore*>()) {
        // onPeerPlay records the wanted name even when nobody publishes it; that record is what
        // matches here.
        if (stream == this || !stream->m_madeForPeer || stream->m_playedName != published)
            continue;
        // A refused stream keeps its played name, so the script is asked again at the next publish
        // of it.
        if (!notifyPeerConnect(*stream)) {
            stream->sendPeerStatus("error", "NetStream.Play.Failed", "");
            continue;
        }
        if (stream->m_waitingSubscriber) {
            // Moves the start on by the time spent waiting. With both offsets at 10 s from the
            // play and this clock now at 25 s, the start becomes 10 + (25 - 10) = 25 s.
            stream->m_startOffset += clockSeconds() - stream->m_peerTimeOffset;
            addSubscriber(*stream);
            propagateReliability(kAudioReliable | kVideoReliable | kDataReliable);
        }
        stream->sendStreamBegin();
        stream->sendPeerStatus("status", "NetStream.Play.PublishNotify", nowPublished);
    }
    raiseStatus("NetStream.Publish.Start", "status", nowPublished);
    return true;
}

// Handles a peer's play, including play(false) as a stop. If no publisher has the name, no status
// is sent and the stream waits for publishDirect to find it.
void NetStreamCore::onPeerPlay(std::span<const ScriptAtom> values)
{
    const size_t count = values.size();
    // Only live playback is offered, so a start must be -2 or -1 and a length must be -1. For
    // example, "play", 0, null, "cam", -2, -1 passes, while a start of 0 is answered with
    // BadValue.
    const bool badStart = count >= 5 && !(isInteger(values[4], -2) || isInteger(values[4], -1));
    const bool badLength = count >= 6 && !isInteger(values[5], -1);
    if (count < 4 || count > 7 || badStart || badLength) {
        sendPeerStatus("error", "NetConnection.Call.BadValue", "");
        return;
    }
    const ScriptAtom name = values[3];
    if (name.isBoolean() && !name.booleanValue()) {
        // Stop: the publisher that serves the stream lets it go.
        for (NetStreamCore* publisher : directPublishers()) {
            if (!publisher->removeSubscriber(*this))
                continue;
            const std::string description = "Stopped playing " + bare(publisher->m_publishedName);
            m_playedName.clear();
            // Raised on both local streams, this one and its publisher; the peer itself is not
            // sent this status.
            raiseStatus("NetStream.Play.Stop", "status", description);
            publisher->raiseStatus("NetStream.Play.Stop", "status", description);
            return;
        }
        return;
    }
    if (!name.isString())
        return;
    const std::string played = slashed(name.stringValue());
    m_playedName = played;
    for (NetStreamCore* publisher : directPublishers()) {
        // Set before the name is compared, so a play that finds no match still has a clock reading
        // from which publishDirect can measure the wait.
        m_startOffset = m_peerTimeOffset = publisher->clockSeconds();
        if (publisher->m_publishedName != played)
            continue;
        if (!publisher->notifyPeerConnect(*this)) {
            sendPeerStatus("error", "NetStream.Play.Failed", "");
            continue;
        }
        // A stream has one publisher at a time. The removals must come before the add:
        // removeSubscriber raises the waiting flag and addSubscriber clears it, so the other order
        // would leave a served stream marked as waiting.
        for (NetStreamCore* other : directPublishers())
            if (other != publisher)
                other->removeSubscriber(*this);
        publisher->addSubscriber(*this);
        publisher->propagateReliability(kAudioReliable | kVideoReliable | kDataReliable);
        sendStreamBegin();
        const std::string resetting = "Playing and resetting " + bare(played);
        const std::string started = "Started playing " + bare(played);
        sendPeerStatus("status", "NetStream.Play.Reset", resetting);
        publisher->raiseStatus("NetStream.Play.Reset", "status", resetting);
        sendPeerStatus("status", "NetStream.Play.Start", started);
        publisher->raiseStatus("NetStream.Play.Start", "status", started);
        return;
    }
}

void NetStreamCore::onPeerCloseStream()
{
    for (NetStreamCore* publisher : directPublishers()) {
        if (!publisher->removeSubscriber(*this))
            continue;
        // Forgetting the name keeps a later publish of it from starting this stream again.
        m_playedName.clear();
        m_peerTimeOffset = publisher->clockSeconds();
        return;
    }
}

// False means the name is not a stream command, and onCommandMessage then tries it as a call of a
// client handler. A known command with an unusable value is ignored but still returns true.
bool NetStreamCore::onPeerCommand(const std::string& name, std::span<const ScriptAtom> values)
{
    const ScriptAtom value = arg(values, 3);
    if (name == "receiveAudio") {
        if (value.isBoolean()) {
            // The old value is kept so that the empty audio message goes out only on a change from
            // on to off, not on a repeated off.
            const bool was = m_receiveAudio;
            m_receiveAudio = value.booleanValue();
            // The peer's sound stops at once: an empty audio message.
            if (was && !m_receiveAudio && m_connection && !m_connection->connectedToNull())
                sendToPeer(KmxTag::kAudio, {}, playerTime());
        }
    } else if (name == "receiveVideo") {
        if (value.isBoolean())
            m_receiveVideo = value.booleanValue();
    } else if (name == "closeStream") {
        onPeerCloseStream();
    } else if (name == "pause" || name == "pauseRaw") {
        // A boolean sets the state and a missing value toggles it; anything else, such as null or
        // a number, changes nothing and sends no status.
        if (value.isBoolean())
            m_peerPaused = value.booleanValue();
        else if (value.isUndefined())
            m_peerPaused = !m_peerPaused;
        else
            return true;
        const std::string played = m_playedName.empty() ? std::string("NULL") : bare(m_playedName);
        if (m_peerPaused) {
            sendPeerStatus("status", "NetStream.Pause.Notify", "Pausing " + played);
        } else {
            sendPeerStatus("status", "NetStream.Unpause.Notify", "Unpausing " + played);
            sendPeerStatus("status", "NetStream.Play.Start", "Started playing " + played);
        }
    } else if (name == "play") {
        onPeerPlay(values);
    } else {
        return false;
    }
    return true;
}

// Needs at least three values, which onCommandMessage checks, because the handler's arguments
// start at index 3. The handler runs even when transaction 0 means no reply is sent.
void NetStreamCore::answerPeerCall(const std::string& name, uint32_t transaction, std::span<const ScriptAtom> values)
{
    ScriptAtom returned;
    const bool ran = callClientHandler(name, values.subspan(3), &returned);
    if (transaction == 0)
        return;
    std::vector<ScriptAtom> reply;
    if (ran) {
        // The reply repeats the call's transaction number, by which the caller's side matches it
        // to the pending call.
        reply = {m_heap.string("_result"), m_heap.number(transaction), ScriptAtom::null(), returned};
    } else {
        ScriptObject* info = m_heap.makeObject();
        info->setMemberByName("code", m_heap.string("NetConnection.Call.Failed"));
        info->setMemberByName("level", m_heap.string("error"));
        reply = {m_heap.string("_error"), m_heap.number(transaction), ScriptAtom::null(), ScriptAtom::object(info)};
    }
    uint8_t kind = 0;
    const std::vector<uint8_t> bytes = writeValues(reply, kind, kAmf0Command, kAmf3Command);
    sendOnChannel(kDataChannel, kind, bytes, playerTime());
}

bool NetStreamCore::reliable(ReliableKind kind) const
{
    switch (kind) {
    case kAudioReliable:
        return m_audioReliable != 0;
    case kVideoReliable:
        return m_videoReliable;
    case kDataReliable:
        return m_dataReliable;
    }
    return true;
}

void NetStreamCore::setReliable(ReliableKind kind, bool on)
{
    if (kind == kAudioReliable)
        m_audioReliable = on ? 1 : 0;
    else if (kind == kVideoReliable)
        m_videoReliable = on;
    else if (kind == kDataReliable)
        m_dataReliable = on;
    else
        return;
    // An unknown kind has already returned, so only a real change reaches the subscribers. The
    // mark below then shields this stream's own choice from its publisher's later settings.
    propagateReliability(kind);
    m_reliableSetByScript |= kind;
}

void NetStreamCore::propagateReliability(int kinds)
{
    std::lock_guard hold(m_subscriberLock);
    for (NetStreamCore* subscriber : m_subscribers) {
        // Leaves out what the subscriber's own script has set. With all three kinds passed and
        // video set by script, only audio and data are copied.
        const int open = kinds & ~subscriber->m_reliableSetByScript;
        if (open & kAudioReliable)
            subscriber->m_audioReliable = m_audioReliable;
        if (open & kVideoReliable)
            subscriber->m_videoReliable = m_videoReliable;
        if (open & kDataReliable)
            subscriber->m_dataReliable = m_dataReliable;
    }
}

// Takes the stream out in both roles, as a subscriber of others and as a publisher with its own.
// The lists hold plain pointers, so a stream must be off them before it is destroyed.
void NetStreamCore::leavePeers()
{
    for (NetStreamCore* publisher : directPublishers())
        if (publisher != this)
            publisher->removeSubscriber(*this);
    // Taken after the loop above, so this lock is not held while another publisher's is. Unlike
    // releaseSubscribers, this sends the subscribers no status.
    std::lock_guard hold(m_subscriberLock);
    for (NetStreamCore* subscriber : m_subscribers)
        subscriber->m_waitingSubscriber = true;
    m_subscribers.clear();
}

} // namespace media::stream
