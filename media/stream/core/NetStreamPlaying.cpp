// A stream that plays tags the player itself delivers (the script's
// appended bytes, a progressive download): the playing stream's host, its
// notices as the stream's statuses, and the frame service's step with the
// stream's clock.

#include "media/stream/core/LegacyStreamStatus.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"
#include "media/stream/core/StreamConnectionLink.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/StreamDecoderSource.h"
#include "media/stream/decode/VideoDecoderHost.h"

#include <algorithm>

namespace media::stream {

using legacy::ScriptAtom;

namespace {

// Set on the feeder thread while it delivers: what it takes for the script
// waits for the player thread.
thread_local bool t_delivering = false;

// Inline audio passes in one step at most.
constexpr int kAudioPassesPerStep = 64;
// A channel that runs dry with at most this much buffered starts buffering.
constexpr uint32_t kStarvedBufferMs = 199;

} // namespace

void NetStreamCore::startLocalPlayback(bool progressive)
{
    stopFeeder();
    m_localPlayback = true;
    m_playState.progressive = progressive;
    m_playState.streamTime = 0;
    // The channel goes before the clock it counts into is stopped.
    m_playing.restart();
    m_clock.stop();
    m_playing.setSoundOutput(m_connection ? m_connection->soundOutput() : nullptr, &m_clock, contentVersion());
}

NetStreamProgressive& NetStreamCore::progressiveSide()
{
    if (!m_progressive)
        m_progressive = std::make_unique<NetStreamProgressive>(*this);
    return *m_progressive;
}

void NetStreamCore::playProgressive(const std::string& url) { progressiveSide().play(url); }

void NetStreamCore::stopLocalPlayback()
{
    if (m_progressive)
        m_progressive->stop();
    stopFeeder();
    m_localPlayback = false;
    m_playing.restart();
    m_clock.stop();
}

void NetStreamCore::deliverTag(std::unique_ptr<KmxTag> tag)
{
    if (!tag)
        return;
    m_playback.clearEndOfInput();
    if (tag->kind() == kAmf0Data || tag->kind() == kAmf3Data)
        receiveDataMessage(std::move(tag));
    else
        m_playback.receiveTag(std::move(tag), true);
}

void NetStreamCore::endOfDeliveredTags() { markEndOfInput(); }

void NetStreamCore::runStreamClock(uint32_t now)
{
    bool runs, filling, playedOut;
    {
        std::lock_guard hold(m_playback.lock());
        filling = m_playback.bufferTime() != 0 && m_playback.buffering() && !m_playback.endOfInput();
        runs = m_playing.setUp().component() && m_playState.lastFrameShown != StreamPlayState::kNone && !m_playState.paused
            && !filling && !m_playState.clockResyncPending;
        playedOut = m_playback.endOfInput() && m_playback.trackCount(KmxTag::kAudioTrack) == 0;
    }
    StreamSoundChannel& sound = m_playing.sound();
    const bool audio = sound.attached();
    const bool starved = audio && sound.takeStarved();
    if (audio) {
        sound.setPaused(m_playState.paused);
        sound.setResyncPending(m_playState.clockResyncPending || filling);
    }
    // The channel ran dry with little buffered and more input to come: the
    // buffer fills again (the clock stops while it does).
    if (starved && !filling && m_playback.bufferTime() != 0 && !m_playback.endOfInput()
        && m_playback.length() <= kStarvedBufferMs) {
        m_playback.startBuffering();
        runs = false;
    }
    if (runs && !m_clock.running()) {
        if (audio)
            sound.restartClock(m_clock, now, m_playState.streamTimeMs());
        else
            m_clock.restart(now, m_playState.streamTimeMs());
    } else if (!runs && m_clock.running()) {
        sound.stopClock(m_clock);
    }
    if (!m_clock.running())
        return;
    if (!audio) {
        // A live stream without audio that holds more than its maximum
        // buffer catches up.
        StreamAudioClock::Buffering buffering;
        buffering.recorded = m_playback.recorded();
        buffering.progressiveDownload = m_playState.progressive;
        buffering.appendedBytes = m_playState.appendedBytes;
        buffering.maxBufferMs = int32_t(std::min<uint32_t>(m_bufferTimeMax, INT32_MAX));
        buffering.keepBufferedAtZero = (m_streamOptions & kOptionKeepBuffered) != 0;
        buffering.bufferTimeMs = int32_t(std::min<uint32_t>(m_bufferTime, INT32_MAX));
        buffering.bufferLengthMs = int32_t(std::min<uint32_t>(bufferLength(), INT32_MAX));
        StreamAudioClock::Reading reading;
        reading.nowMs = now;
        reading.catchUpInterval = StreamAudioClock::catchUpInterval(buffering);
        reading.maxBufferMs = buffering.maxBufferMs;
        reading.bufferLengthMs = buffering.bufferLengthMs;
        reading.streamTime = m_playState.streamTime;
        const double time = double(m_clock.now(reading)) / 1000.0;
        std::lock_guard hold(m_playback.lock());
        m_playState.streamTime = time;
        return;
    }
    StreamAudioClock::Reading reading;
    reading.nowMs = now;
    reading.hasAudio = true;
    reading.resyncPending = m_playState.clockResyncPending;
    reading.paused = m_playState.paused;
    reading.progressiveDownload = m_playState.progressive;
    reading.playedOut = playedOut && starved;
    reading.streamTime = m_playState.streamTime;
    const double time = double(std::max<int64_t>(0, sound.clockNow(m_clock, reading))) / 1000.0;
    // The connection's threads read the clock under the queue's lock.
    std::lock_guard hold(m_playback.lock());
    m_playState.streamTime = time;
}

void NetStreamCore::stepPlaying()
{
    if (!m_localPlayback)
        return;
    postSeekNotices();
    if (m_progressive)
        m_progressive->step();
    if (!m_localPlayback)
        return;
    const uint32_t now = playerTime();
    runStreamClock(now);
    m_playing.setOwnerTransform(m_soundOwners->firstTransform());
    m_playing.setFeederThread(m_decodingThreads);
    m_playing.frameStep(now);
    if (const int32_t dropped = m_playing.componentDroppedFrames(); dropped >= 0) {
        std::lock_guard hold(m_statsLock);
        m_droppedFrames = dropped;
    }
    // The first picture starts the clock at the time it was shown.
    if (!m_clock.running())
        runStreamClock(now);
    if (m_decodingThreads && m_playing.setUp().component()) {
        if (!feederRunning()) {
            setFeederPass([this] {
                t_delivering = true;
                m_playing.deliverTags();
                t_delivering = false;
            });
            startFeeder();
        }
        // The component may have room again.
        wakeFeeder();
    }
    for (;;) {
        std::unique_ptr<KmxTag> data;
        {
            std::lock_guard hold(m_feederDataLock);
            data = m_feederData.popFront();
        }
        if (!data)
            break;
        pollDataMessage(std::move(data));
    }
}

void NetStreamCore::dispatchDataTag(std::unique_ptr<KmxTag> tag)
{
    if (!t_delivering) {
        pollDataMessage(std::move(tag));
        return;
    }
    std::lock_guard hold(m_feederDataLock);
    m_feederData.pushBack(std::move(tag));
}

MediaComponent* NetStreamCore::makeDecoderHost()
{
    // The host's audio stage comes from the player's decoders when it
    // gives them (AAC among its codes), else it has the sound engine's alone.
    const VideoDecoderHost::ComponentFactory audio = [](void* owner) {
        StreamConnectionLink* link = static_cast<NetStreamCore*>(owner)->m_connection;
        StreamDecoderSource* decoders = link ? link->decoders() : nullptr;
        return decoders ? decoders->makeAudioComponent() : AudioMediaComponent::make(owner);
    };
    return new VideoDecoderHost(this, audio, m_decodingThreads ? VideoDecoderHost::Threading::Threads : VideoDecoderHost::Threading::Inline);
}

std::function<std::unique_ptr<SoundDecoder>(uint32_t code)> NetStreamCore::soundDecoders()
{
    StreamDecoderSource* decoders = m_connection ? m_connection->decoders() : nullptr;
    if (!decoders)
        return {};
    return [decoders](uint32_t code) { return decoders->makeSoundDecoder(code); };
}

PlatformDecoderProvider* NetStreamCore::decoderProvider()
{
    StreamDecoderSource* decoders = m_connection ? m_connection->decoders() : nullptr;
    return decoders ? decoders->platformDecoders() : nullptr;
}

void NetStreamCore::runPasses(MediaComponent* component)
{
    if (m_decodingThreads)
        return;
    auto* host = static_cast<VideoDecoderHost*>(component);
    // The audio loop until it idles (its thread would run it on): one pass
    // takes one packet, fewer than a frame's worth of audio.
    for (int pass = 0; pass < kAudioPassesPerStep && host->runAudioPass(); ++pass) {
    }
    host->runVideoPass();
}

void NetStreamCore::postStatus(const std::string& code)
{
    StreamStatus status;
    status.code = code;
    dispatchStatus(status);
}

bool NetStreamCore::dispatchStatus(const StreamStatus& status)
{
    if (LegacyStreamStatus::stopsDecoding(status.code))
        releaseBufferedMetadata();
    legacy::ScriptObjectRoot info(LegacyStreamStatus::makeInfo(m_heap, status));
    m_dispatchingStatus = true;
    const bool handled = deliverStatus(ScriptAtom::object(info.get()));
    m_dispatchingStatus = false;
    return handled;
}

}
