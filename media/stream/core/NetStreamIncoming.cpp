// What reaches a stream from its server: the transport's dispatch hands
// messages over on the reader thread (data messages to their queue,
// commands to the command list, audio and video of a buffered stream to
// the playback buffer, the video and data of an unbuffered live stream to
// the direct queue, and its audio too while the stream is in direct mode),
// and the player's tick handles them on the main thread.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/DecodedValues.h"
#include "media/stream/core/LegacyStreamStatus.h"
#include "media/stream/core/StreamConnectionLink.h"

namespace media::stream {

using legacy::ScriptAtom;

namespace {

bool isData(uint8_t kind) { return kind == NetStreamCore::kAmf0Data || kind == NetStreamCore::kAmf3Data; }

} // namespace

bool NetStreamCore::bufferedMode() const { return m_bufferTime.load() != 0; }

void NetStreamCore::countReceivedBytes(uint8_t kind, uint32_t bytes)
{
    const size_t index = kind == KmxTag::kAudio ? 0 : kind == KmxTag::kVideo ? 1 : 2;
    m_receivedBytes[index] += bytes;
    recordSentBytes(bytes, kind);
}

void NetStreamCore::receiveTag(KmxTag* message)
{
    std::unique_ptr<KmxTag> owned(message);
    if (isData(owned->kind()))
        receiveDataMessage(std::move(owned));
    else if (owned->kind() == KmxTag::kAudio || owned->kind() == KmxTag::kVideo)
        receiveServerMedia(std::move(owned));
}

void NetStreamCore::receiveServerMedia(std::unique_ptr<KmxTag> tag)
{
    {
        // A resync with no target (a reset of the buffer) lands on the
        // first picture the server sends after it: there is no audio clock
        // to give one, and the stream's clock starts only once a picture
        // is up.
        std::lock_guard hold(m_playback.lock());
        if (tag->kind() == KmxTag::kVideo && m_playState.clockResyncPending && m_playState.clockTarget == StreamPlayState::kNone)
            m_playState.clockTarget = tag->timestamp();
    }
    m_playback.receiveTag(std::move(tag), true);
}

void NetStreamCore::restartInput(bool flush)
{
    // Stream Begin: what was queued goes (the clock resyncs) and the
    // stream takes input again.
    std::lock_guard hold(m_playback.lock());
    if (flush)
        m_playback.reset(false, false);
    m_playState.pausedRetainingBuffer = false;
    m_playback.clearEndOfInput();
}

void NetStreamCore::endRetainedPause()
{
    std::lock_guard hold(m_playback.lock());
    m_playState.pausedRetainingBuffer = false;
}

void NetStreamCore::enterDirectMode(KmxTag* message)
{
    {
        std::lock_guard hold(m_direct.lock());
        m_direct.setDirectMode(true);
        if (message)
            m_direct.push(std::unique_ptr<KmxTag>(message), playerTime());
    }
    wakeFeeder();
}

void NetStreamCore::routeAudio(KmxTag* message)
{
    std::unique_ptr<KmxTag> owned(message);
    if (owned->dataSize() > 0 && !isDecodableSoundByte(owned->data()[0]))
        return;
    {
        std::lock_guard hold(m_direct.lock());
        if (!m_direct.directMode())
            return;
        m_direct.push(std::move(owned), playerTime());
    }
    wakeFeeder();
}

void NetStreamCore::queueIncoming(int track, KmxTag* message)
{
    (void)track;
    std::unique_ptr<KmxTag> owned(message);
    const uint8_t kind = owned->kind();
    if (kind != kAmf0Command && kind != kAmf3Command)
        return;
    std::lock_guard hold(m_readerLock);
    m_incomingCommands.pushBack(std::move(owned));
}

void NetStreamCore::takeArrived(KmxTag* message)
{
    if (isData(message->kind()))
        receiveTag(message);
    else
        queueIncoming(message->trackIndex(), message);
}

void NetStreamCore::markEndOfInput()
{
    std::lock_guard hold(m_playback.lock());
    m_playback.markEndOfInput();
}

void NetStreamCore::setRecorded(bool recorded)
{
    std::lock_guard hold(m_playback.lock());
    m_playback.setRecorded(recorded);
}

void NetStreamCore::truncateAt(uint32_t time, bool endOfSequence)
{
    std::lock_guard hold(m_playback.lock());
    m_playback.truncateAt(time, endOfSequence);
}

void NetStreamCore::service()
{
    for (int handled = 0; handled < kCommandsPerTick; ++handled) {
        std::unique_ptr<KmxTag> command;
        {
            std::lock_guard hold(m_readerLock);
            command = m_incomingCommands.popFront();
        }
        if (!command)
            break;
        // An AMF3 command starts with a 0 byte before its AMF0 values.
        const size_t skip = command->kind() == kAmf3Command && command->dataSize() > 0 ? 1 : 0;
        onCommandMessage(command->data() + skip, command->dataSize() - skip);
    }
    pollDataMessages();
    publishDeviceMedia();
    // The publish queue's Buffer.Full and Buffer.Empty, at most once a second.
    if (publishing())
        m_publishQueue.postPending([this](const char* code, const char* level) {
            StreamStatus status;
            status.code = code;
            status.level = level;
            dispatchStatus(status);
        });
    // A raw pause that has buffered enough pauses the server.
    m_rtmp.checkPauseBuffer();
    stepPlaying();
}

void NetStreamCore::onCommandMessage(const uint8_t* bytes, size_t length)
{
    DecodedValues decoded(bytes, length, m_heap, kMaxDataValues);
    if (!decoded.named())
        return;
    const std::string name(decoded.name());
    if (name == "onStatus") {
        if (decoded.values.size() < 4 || !decoded.values[3].isObject())
            return;
        // A failure that ends playback lets the kept metadata go before
        // anyone hears of it.
        const ScriptAtom code = decoded.values[3].objectValue()->getMember("code");
        if (code.isString() && !m_rtmp.passesStatus(code.stringValue()))
            return;
        if (code.isString() && LegacyStreamStatus::stopsDecoding(code.stringValue()))
            releaseBufferedMetadata();
        // The server names what plays now (a switch's new stream).
        if (code.isString() && (code.stringValue() == "NetStream.Play.Start" || code.stringValue() == "NetStream.Play.Transition"))
            if (const ScriptAtom details = decoded.values[3].objectValue()->getMember("details"); details.isString())
                m_streamName = std::string(details.stringValue());
        m_dispatchingStatus = true;
        deliverStatus(decoded.values[3]);
        m_dispatchingStatus = false;
        // The server refused the name: once told, the stream is closed.
        if (code.isString() && code.stringValue() == "NetStream.Publish.BadName")
            close(false);
        return;
    }
    const std::span<const ScriptAtom> values(decoded.values);
    if (peerRouted() && decoded.values.size() >= 3) {
        // A peer's replies to the calls made on the stream, its commands,
        // and its calls of the client's handlers (answered unless their
        // transaction is 0).
        const ScriptAtom transaction = decoded.values[1];
        const double number = transaction.isNumber() ? transaction.numberValue() : 0;
        const uint32_t id = number >= 1 && number <= 4294967295.0 ? uint32_t(number) : 0;
        if (name == "_result" || name == "_error") {
            const ScriptAtom value = decoded.values.size() > 3 ? decoded.values[3] : ScriptAtom::undefined();
            const bool isResult = name == "_result";
            // An error no responder took is the stream's status.
            if (m_connection && m_connection->answerPendingCall(id, isResult, value) == 0 && !isResult && value.isObject()) {
                m_dispatchingStatus = true;
                deliverStatus(value);
                m_dispatchingStatus = false;
            }
            return;
        }
        if (onPeerCommand(name, values) || isReservedName(name))
            return;
        answerPeerCall(name, id, values);
        return;
    }
    if (isReservedName(name) || decoded.values.size() < 3)
        return;
    callClientHandler(name, values.subspan(3));
}

bool NetStreamCore::deliverStatus(const ScriptAtom& info)
{
    if (!m_legacyObject)
        return false;
    legacy::ScriptObjectRoot hold(m_legacyObject);
    const ScriptAtom args[] = {info};
    return legacy::callListener(m_legacyObject, "onStatus", args);
}

} // namespace media::stream
