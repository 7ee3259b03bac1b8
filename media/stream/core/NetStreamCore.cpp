#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/SoundFormat.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "media/stream/decode/MediaFormat.h"

#include <algorithm>
#include <cstdio>

namespace media::stream {

using legacy::ScriptAtom;

namespace {

// The decode pipeline's flags word after a reset, and while being detached.
constexpr uint32_t kFlagsReset = 0x80;
constexpr uint32_t kFlagsDetaching = 0x04;

} // namespace

// Weight, queue limit and how many go when full: the audio channel keeps at
// most 1000 messages and drops the 500 oldest; the others are unbounded.
const std::array<NetStreamCore::ChannelSetting, NetStreamCore::kChannelCount> NetStreamCore::kChannelSettings = {{
    {100, 1000, 500},
    {1, kNoTagLimit, 1},
    {10, kNoTagLimit, 1},
    {10, kNoTagLimit, 1},
}};

NetStreamCore::NetStreamCore(legacy::ScriptHeap& heap, StreamConnectionLink& connection)
    : m_heap(heap), m_connection(&connection), m_playback(m_playState, *this)
{
    for (ByteRateMeter& meter : m_meters)
        meter.setConnection(&connection);
    registerChannels();
    m_playing.setDirectQueue(&m_direct);
    resetDecoding(true, false);
    if (connection.uri() != "null")
        m_connectionUri = connection.uri();
}

NetStreamCore::~NetStreamCore()
{
    stopFeeder();
    if (m_connection)
        detach();
    if (m_legacyObject && m_legacyObject->nativeData() == this)
        m_legacyObject->setNativeData(nullptr);
}

int32_t NetStreamCore::contentVersion() const { return m_contentVersion ? m_contentVersion : m_heap.contentVersion(); }

NetStreamCore* NetStreamCore::of(const legacy::ScriptObject* object)
{
    return object ? static_cast<NetStreamCore*>(object->nativePayloadOf(kLegacyKind)) : nullptr;
}

void NetStreamCore::registerChannels()
{
    qnet::RtmpQueueConnection* queues = m_connection ? m_connection->queueConnection() : nullptr;
    if (!queues)
        return;
    qnet::RtmpProtocolEngine* writer = m_connection->writer();
    for (int i = 0; i < kChannelCount; ++i) {
        auto& channel = m_channels[size_t(i)];
        channel.reset(new qnet::RtmpMessageQueue(*queues, static_cast<qnet::RtmpQueueStream*>(this)));
        channel->setLimit(kChannelSettings[size_t(i)].limit, kChannelSettings[size_t(i)].dropCount);
        if (writer)
            channel->registerWith(*writer, kChannelSettings[size_t(i)].weight, uint32_t(i));
    }
    // The publish queue's audio and video beside the stream's own.
    if (writer)
        m_publishQueueRegistered = m_publishQueue.registerWith(*writer);
    m_channelsRegistered = true;
}

void NetStreamCore::unregisterChannels()
{
    // A queue closes its record with the writer it was registered with.
    for (auto& channel : m_channels)
        channel.reset();
    m_publishQueue.unregister();
    m_publishQueueRegistered = false;
    m_channelsRegistered = false;
}

void NetStreamCore::countSentBytes(uint8_t kind, uint32_t bytes)
{
    recordSentBytes(bytes, kind);
    if (kind == KmxTag::kAudio)
        m_sentBytes[0] += bytes;
    else if (kind == KmxTag::kVideo)
        m_sentBytes[1] += bytes;
    else
        m_sentBytes[2] += bytes;
}

uint32_t NetStreamCore::playerTime() const { return m_connection ? m_connection->playerTime() : 0; }

void NetStreamCore::assignStreamId(uint32_t id)
{
    m_streamId = id;
    m_streamIdBound = true;
    m_publishQueue.setStreamId(id);
    for (auto& channel : m_channels)
        if (channel) {
            channel->bindStreamId();
            // What arrived for the id before it was the stream's.
            while (KmxTag* early = channel->takeIncoming(-1))
                takeArrived(early);
        }
    if (m_bufferTime != 0)
        sendSetBufferLength();
}

void NetStreamCore::sendSetBufferLength()
{
    if (!m_connection)
        return;
    std::array<uint8_t, 10> control {0, 3};
    const uint32_t ms = m_bufferTime;
    for (int i = 0; i < 4; ++i) {
        control[size_t(2 + i)] = uint8_t(m_streamId >> (24 - 8 * i));
        control[size_t(6 + i)] = uint8_t(ms >> (24 - 8 * i));
    }
    m_connection->sendUserControl(control);
}

void NetStreamCore::setBufferTime(uint32_t ms)
{
    if (ms == m_bufferTime)
        return;
    {
        std::lock_guard direct(m_direct.lock());
        std::lock_guard queue(m_playback.lock());
        m_playState.zeroBuffer = ms == 0;
        const uint32_t old = m_bufferTime;
        const bool keepBuffered = (m_streamOptions & kOptionKeepBuffered) != 0;
        if (old == 0 || ms != 0 || keepBuffered || m_playState.progressive || m_playback.bufferTime() == 0) {
            const uint32_t value = ms == 0 && keepBuffered ? 1 : ms;
            applyBufferTime(value, false);
            // Only a stream that went direct has tags to move back and a
            // clock to resync; a first buffer time changes neither.
            if (old == 0 && value != 0 && m_direct.directMode())
                moveOutOfDirectQueue();
        } else {
            moveIntoDirectQueue();
            applyBufferTime(0, false);
        }
    }
    if (m_connection && !m_connection->connectedToNull() && m_streamIdBound)
        sendSetBufferLength();
}

void NetStreamCore::moveIntoDirectQueue()
{
    const int64_t now = playerTime();
    for (int track : {KmxTag::kDataTrack, KmxTag::kVideoTrack, KmxTag::kAudioTrack}) {
        while (std::unique_ptr<KmxTag> tag = m_playback.popNext(track)) {
            m_direct.push(std::move(tag), now);
            wakeFeeder();
        }
    }
    m_direct.setDirectMode(true);
    m_playState.clockResyncPending = true;
}

void NetStreamCore::moveOutOfDirectQueue()
{
    // Buffered again from whatever the direct queue held: no keyframe is
    // awaited (the decoder already has the pictures before them).
    m_playback.clearWaitForKeyframe();
    for (int track : {KmxTag::kDataTrack, KmxTag::kVideoTrack}) {
        while (std::unique_ptr<KmxTag> tag = m_direct.pop(track, DirectTagQueue::kEverything)) {
            if (track == KmxTag::kDataTrack)
                m_playback.receiveData(std::move(tag), true);
            else if (!DirectTagQueue::isDisposable(*tag))
                m_playback.receiveTag(std::move(tag), true);
        }
    }
    // Audio stays out of the buffer: the channel starts again from the
    // buffered video's time.
    m_direct.clear();
    // Unbuffered, every picture showed as it came: the stream's time is
    // the picture on show when the clock fell behind it.
    if (!m_playState.clockResyncPending)
        m_playState.clockTarget = std::max<uint32_t>(m_playState.streamTimeMs(), uint32_t(std::max(0, m_playing.currentFrame().timestamp)));
    m_direct.setDirectMode(false);
    m_playState.requestClockResync(m_playState.clockTarget);
}

std::vector<uint8_t> NetStreamCore::writeValues(std::span<const ScriptAtom> values, uint8_t& kind, uint8_t amf0Kind, uint8_t amf3Kind)
{
    legacy::Amf0Writer out(m_heap);
    kind = amf0Kind;
    if (m_connection && m_connection->objectEncoding() > 2) {
        out.stream().writeU8(0);
        kind = amf3Kind;
    }
    for (ScriptAtom value : values)
        out.writeTopValue(value, true);
    return out.stream().bytes();
}

void NetStreamCore::sendOnChannel(int channel, uint8_t kind, const std::vector<uint8_t>& bytes, uint32_t timestamp)
{
    // A group-bound stream's messages go into its group.
    if (groupRouted()) {
        sendToGroup(kind, bytes, timestamp);
        return;
    }
    // A stream between peers sends on its own flows.
    if (peerRouted()) {
        sendToPeer(kind, bytes, timestamp);
        return;
    }
    qnet::RtmpMessageQueue* queue = m_channels[size_t(channel)].get();
    if (!queue)
        return;
    qnet::rtmpSendMessage(*queue, kind, bytes.data(), uint32_t(bytes.size()), timestamp);
}

void NetStreamCore::sendCommand(std::string_view name, uint32_t transaction, std::span<const ScriptAtom> args)
{
    std::vector<ScriptAtom> values {m_heap.string(name), m_heap.number(transaction), ScriptAtom::null()};
    values.insert(values.end(), args.begin(), args.end());
    uint8_t kind = 0;
    const std::vector<uint8_t> bytes = writeValues(values, kind, kAmf0Command, kAmf3Command);
    sendOnChannel(kDataChannel, kind, bytes, playerTime());
}

void NetStreamCore::close(bool deleteOnServer)
{
    logVideoStatistics();
    {
        std::lock_guard hold(m_frameRateLock);
        m_frameRateSum = 0;
        m_frameRateSamples = 0;
        m_currentFps = 0;
        m_decodedFrames = 0;
        m_frameTimes.fill(0);
    }
    // The server's side of the close: closeStream, then deleteStream on
    // the connection's own stream (not for a direct publisher).
    m_rtmp.close(deleteOnServer);
    m_rtmp.reset(true);
    // A direct publisher that closes stops publishing to its peers.
    if (m_directPublisher && !m_publishedName.empty())
        releaseSubscribers();
    resetDecoding(false, deleteOnServer);
    stopLocalPlayback();
    applyBufferTime(m_bufferTime, true);
    m_paused = false;
    m_mode = Mode::Idle;
    {
        std::lock_guard hold(m_timeLock);
        m_time = 0;
    }
    setDirectMode(false);
    m_maxPauseBufferTime = 600000;
    m_audioSampleAccess = false;
    m_videoSampleAccess = false;
    m_sentBytes.fill(0);
    {
        std::lock_guard hold(m_statsLock);
        m_droppedFrames = 0;
    }
    m_connectionUri.clear();
    releaseBufferedMetadata();
    if (peerRouted() && m_connection)
        m_connection->closePeerStream(*this);
}

void NetStreamCore::resetDecoding(bool forget, bool full)
{
    (void)forget;
    (void)full;
    stopFeeder();
    m_flags = kFlagsReset | (m_flags & kFlagsDetaching);
    m_pendingPlayComplete.reset();
    m_videoCodec = kNoCodec;
    m_audioFormat = kNoCodec;
    m_metadataFrameRate = 0;
    std::lock_guard hold(m_timeLock);
    m_timeFrozen = false;
}

void NetStreamCore::applyBufferTime(uint32_t ms, bool flush)
{
    m_bufferTime = ms;
    {
        std::lock_guard hold(m_playback.lock());
        m_playback.setBufferTime(ms);
    }
    m_publishQueue.setBufferTime(ms);
    if (flush)
        m_playback.flush(true, false);
    if (ms == 0 || flush)
        m_publishQueue.reset();
    // A publisher that buffers from now on sends its media through the
    // publish queue: what its own channels still hold is dropped.
    if (publishing() && ms != 0)
        for (int channel : {kAudioChannel, kVideoChannel})
            if (qnet::RtmpMessageQueue* queue = m_channels[size_t(channel)].get())
                queue->clearOutgoing();
}

void NetStreamCore::detach()
{
    if (!m_connection)
        return;
    // Out of the peers' lists and the dispatch's reach first.
    leavePeers();
    m_connection->unlinkStream(*this);
    m_flags |= kFlagsDetaching;
    m_cameraLink.reset();
    m_microphoneLink.reset();
    close(true);
    // Gone for good: the channels send nothing more.
    m_closing = true;
    unregisterChannels();
    // The legacy object still owns the core (its calls now do nothing).
    m_connection = nullptr;
    {
        std::lock_guard hold(m_statsLock);
        for (ByteRateMeter& meter : m_meters)
            meter.setConnection(nullptr);
    }
    releaseBufferedMetadata();
}

void NetStreamCore::startFeeder()
{
    if (m_feederRun)
        return;
    // A thread told to stop that has not ended yet is waited for.
    if (m_feeder.isRunning()) {
        m_feederEvent.signal();
        m_feeder.join();
    }
    m_feederRun = true;
    m_feederEvent.reset();
    const bool started = m_feeder.start([this](platform::TSafeThread&) {
        while (m_feederRun) {
            m_feederEvent.wait();
            if (!m_feederRun)
                break;
            if (m_feederPass)
                m_feederPass();
        }
    }, "NetStreamDataFeeder");
    if (!started)
        m_feederRun = false;
}

void NetStreamCore::stopFeeder()
{
    m_feederRun = false;
    m_feederEvent.signal();
    if (m_feeder.isRunning())
        m_feeder.join();
}

void NetStreamCore::wakeFeeder() { m_feederEvent.signal(); }

bool NetStreamCore::inBufferSeekAvailable() const
{
    return m_connection && !m_connection->connectedToNull() && m_playback.bufferTime() != 0
        && (m_connection->capabilities() & kInBufferSeekCapability) && m_playState.inBufferSeekSwitch;
}

void NetStreamCore::notifySeekStart(double ms)
{
    if (contentVersion() < 12)
        return;
    StreamStatus status;
    status.code = "NetStream.SeekStart.Notify";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", ms);
    status.description = std::string("Start Seeking ") + text;
    dispatchStatus(status);
}

bool NetStreamCore::setUseHardwareDecoder(bool value)
{
    if (!m_decoderChoiceOpen)
        return false;
    m_useHardwareDecoder = value;
    return true;
}

bool NetStreamCore::useJitterBuffer() const
{
    const int32_t format = m_playing.setUp().audioFormat();
    if (format != kNoAudio) {
        const auto sound = media::SoundCodec((format >> 4) & 0xF);
        if (sound == media::SoundCodec::Speex || sound == media::SoundCodec::G711ALaw || sound == media::SoundCodec::G711MuLaw)
            return true;
    }
    return m_useJitterBuffer;
}

void NetStreamCore::releaseBufferedMetadata()
{
    m_streamName.clear();
    const bool had = !m_metadata.empty() || !m_xmpData.empty();
    m_metadata.clear();
    m_xmpData.clear();
    if (had)
        infoChanged();
}

uint32_t NetStreamCore::bufferLength() const
{
    if (publishing())
        return m_publishQueue.span();
    if (m_bufferTime != 0)
        return m_playback.length();
    std::lock_guard hold(m_direct.lock());
    return m_direct.directMode() ? m_direct.span() : 0;
}

uint64_t NetStreamCore::trackBufferBytes(int track) const
{
    if (publishing())
        return track == KmxTag::kDataTrack || !m_publishQueue.isActive() ? 0 : m_publishQueue.trackBytes(track);
    uint64_t bytes = m_bufferTime != 0 ? m_playback.trackBytes(track) : m_direct.trackBytes(track);
    if (track == KmxTag::kDataTrack && m_pendingPlayComplete)
        bytes += m_pendingPlayComplete->dataSize();
    return bytes;
}

double NetStreamCore::trackBufferLength(int track) const
{
    if (publishing())
        return m_publishQueue.span() / 1000.0;
    if (m_bufferTime != 0)
        return m_playback.trackLength(track) / 1000.0;
    return m_direct.trackSpan(track) / 1000.0;
}

void NetStreamCore::setDirectMode(bool on)
{
    std::lock_guard hold(m_direct.lock());
    m_direct.setDirectMode(on);
    if (!on)
        m_direct.clear();
}

bool NetStreamCore::directMode() const
{
    std::lock_guard hold(m_direct.lock());
    return m_direct.directMode();
}

}
