/*
 * Links a media component's PCM to the player's sound mix and reads the stream's clock back from
 * what was played. attach builds a channel around a source and hands it to the mix, which calls
 * pull whenever a block is used up; detach undoes this in reverse. The clock methods work with or
 * without a channel, through withSoundLock, which takes the mix's lock only while attached.
 */
#include "media/stream/play/StreamSoundChannel.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/StreamAudioSource.h"

#include <algorithm>

namespace media::stream {

int32_t StreamSoundChannel::channelFormatFor(uint32_t rate, uint32_t channels, uint32_t bytesPerSample)
{
    int32_t rateIndex = -1;
    // The shift halves 44100 with the fraction cut: 5512 gives index 0, 11025 gives 1, 22050 gives
    // 2 and 44100 gives 3. A rate such as 48000 matches none and leaves -1.
    for (int32_t i = 0; i < 4; ++i)
        if (rate == uint32_t(44100 >> (3 - i)))
            rateIndex = i;
    if (rateIndex < 0 || channels < 1 || channels > 2 || bytesPerSample < 1 || bytesPerSample > 2)
        return -1;
    return int32_t(SoundFormat::make(SoundCodec::Pcm, rateIndex, bytesPerSample == 2, channels == 2));
}

int32_t StreamSoundChannel::pull(CSoundChannel* channel)
{
    // A block the source ran dry in ends (the rest of the mixed chunk is
    // silence, and the block's length of 0 stops the chunk); the next
    // chunk asks again and gets a new endless block, so every frame the
    // source hands counts as mixed.
    auto* source = static_cast<StreamAudioSource*>(channel->decoder.get());
    // The source's empty mark is still set when the next chunk asks, so blockRemaining tells the
    // two calls apart: at least 1 ends the block, 0 goes on to clear the mark and renew it.
    if (source->lastDecodeEmpty() && channel->blockRemaining >= 1) {
        channel->blockRemaining = 0;
        return 0;
    }
    source->clearLastDecodeEmpty();
    channel->blockRemaining = kEndlessBlock;
    return 1;
}

bool StreamSoundChannel::attach(SoundMix& mix, SoundChannelHost* host, MediaComponent* component, uint32_t channelFormat,
                                StreamAudioClock& clock, const SoundXform* xform, int32_t contentVersion)
{
    detach();
    if (!component)
        return false;
    m_channelFormat = channelFormat & 0xF;
    m_def = SoundDef();
    m_def.format = m_channelFormat;
    auto* channel = new CSoundChannel(host, 0);
    // The channel points into this object, so m_def must outlive it; adoptFormat changes the
    // format through the same pointer.
    channel->def = &m_def;
    channel->pull = &StreamSoundChannel::pull;
    channel->blockRemaining = kEndlessBlock;
    channel->playedFrames = 0;
    component->retain();
    // The played count is the channel's, in the clock's 44.1 kHz units;
    // the source wraps it with the clock.
    auto source = std::make_unique<StreamAudioSource>(component, &clock, m_channelFormat,
                                                      reinterpret_cast<uint32_t*>(&channel->playedFrames));
    source->setFormatWait(m_formatWait);
    StreamAudioSource* raw = source.get();
    channel->decoder = std::move(source);
    if (xform)
        channel->setTransform(*xform);
    {
        KKgc::PlatformCriticalSectionLock hold(mix.owner()->soundLock());
        clock.setBase(0);
    }
    // The mix may pull as soon as it has the channel, so source, format, transform and clock base
    // are all in place before this. The members are set only on success, which leaves a refused
    // attach in the detached state.
    if (!mix.addChannel(channel, contentVersion)) {
        channel->release();
        component->release();
        return false;
    }
    m_mix = &mix;
    m_starvedSeen = 0;
    m_channel = channel;
    m_source = raw;
    m_component = component;
    return true;
}

void StreamSoundChannel::detach()
{
    CSoundChannel* channel = m_channel;
    if (!channel)
        return;
    m_channel = nullptr;
    m_source = nullptr;
    // Unlinked first: the mix holds the sound lock while it pulls, so once
    // this returns no pull reaches the component.
    channel->stop();
    channel->release();
    // Gives back the reference taken in attach, after the channel whose source pulls from the
    // component.
    m_component->release();
    m_component = nullptr;
    m_mix = nullptr;
}

void StreamSoundChannel::adoptFormat(uint32_t channelFormat)
{
    if (!m_channel)
        return;
    // Definition and source change under one hold of the lock, so no pull sees one in the new
    // format and the other in the old.
    withSoundLock([&] {
        m_channelFormat = channelFormat & 0xF;
        m_def.format = m_channelFormat;
        m_source->setChannelFormat(m_channelFormat);
        // The frame the mix's rate conversion carries over is the old
        // format's.
        m_channel->havePrevFrame = false;
    });
}

void StreamSoundChannel::setTransform(const SoundXform& xform)
{
    if (!m_channel)
        return;
    withSoundLock([&] { m_channel->setTransform(xform); });
}

void StreamSoundChannel::setPaused(bool paused)
{
    if (m_source)
        m_source->setPaused(paused);
}

void StreamSoundChannel::setResyncPending(bool pending)
{
    if (m_source)
        m_source->setResyncPending(pending);
}

StreamSoundChannel::State StreamSoundChannel::state() const
{
    State s;
    if (!m_channel)
        return s;
    withSoundLock([&] {
        s.played = uint32_t(m_channel->playedFrames);
        s.lastPlayedTime = m_channel->lastPlayedTime;
        s.lastPlayedUnits = m_channel->lastPlayedFrames;
        s.starvedPulls = m_source->starvedPulls();
        s.newestDecoded = m_source->newestAudioDecoded();
    });
    return s;
}

void StreamSoundChannel::restartClock(StreamAudioClock& clock, int64_t nowMs, int64_t offsetMs)
{
    withSoundLock([&] {
        uint32_t inFlight = 0;
        if (m_channel) {
            // Buffers of 2048 and 1024 units still waiting give 3072 in flight, about 70 ms, while
            // the played count returns to 0. Without a channel it stays 0 and the clock restarts
            // all the same.
            for (int32_t units : m_channel->mixedIn)
                inFlight += uint32_t(units);
            m_channel->playedFrames = 0;
        }
        clock.restart(nowMs, offsetMs, inFlight);
    });
}

void StreamSoundChannel::stopClock(StreamAudioClock& clock)
{
    withSoundLock([&] { clock.stop(); });
}

int64_t StreamSoundChannel::clockNow(StreamAudioClock& clock, StreamAudioClock::Reading reading)
{
    int64_t value = 0;
    withSoundLock([&] {
        reading.hasChannel = m_channel != nullptr;
        if (m_channel) {
            reading.channelPlayed = uint32_t(m_channel->playedFrames);
            const int64_t length = int64_t(m_channel->lastPlayedFrames) * 1000 / 44100;
            const int64_t ended = int64_t(m_channel->lastPlayedTime) + length;
            // A buffer of 4410 units begun at 1000 lasts 100 ms and ends at 1100. At 1130, since
            // is 30 and lastMixAt 1100; at 1300, since stops at 100 and lastMixAt is 1200; at
            // 1050, before the end, since is 0 and lastMixAt is 1050.
            const int64_t since = std::clamp<int64_t>(reading.nowMs - ended, 0, length);
            reading.lastMixAt = reading.nowMs - since;
            reading.lastPositionAt = reading.nowMs;
        }
        value = clock.now(reading);
    });
    return value;
}

bool StreamSoundChannel::takeStarved()
{
    bool starved = false;
    if (!m_channel)
        return false;
    // Compared and remembered under one hold of the lock, so a pull cannot run dry between the two
    // reads and go unreported. Several empty pulls since the last call give a single true.
    withSoundLock([&] {
        starved = m_source->starvedPulls() != m_starvedSeen;
        m_starvedSeen = m_source->starvedPulls();
    });
    return starved;
}

void StreamSoundChannel::withSoundLock(const std::function<void()>& use) const
{
    if (!m_mix) {
        use();
        return;
    }
    KKgc::PlatformCriticalSectionLock hold(m_mix->owner()->soundLock());
    use();
}

}
