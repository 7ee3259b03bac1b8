#include "player/display/timelinesound/TimelineStreamChannel.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "player/loading/synthetic/MovieTags.h"

#include <algorithm>

namespace coreplayer {

namespace {

using movie_tags::kDefineSound;
using movie_tags::kDefineSoundWithFlags;
using movie_tags::kEnd;
using movie_tags::kShowFrame;
using movie_tags::kSoundStreamBlock;
using movie_tags::kStartSound;
using media::SoundCodec;

// The pump's answers to the mixer.
constexpr int32_t kNoData = 0;
constexpr int32_t kData = 1;

} // namespace

TimelineStreamChannel::TimelineStreamChannel(media::SoundChannelHost* host, int32_t securityContext, const Start& start)
    : CSoundChannel(host, securityContext)
    , m_head(start.head)
    , m_end(start.end)
    , m_pumpPosition(start.pumpPosition)
    , m_blocksPumped(start.frame)
    , m_waitFrames(start.waitFrames)
    , m_waitMs(start.waitMs)
    , m_restarted(start.restarted)
{
    m_def.format = m_head.streamFormat;
    m_def.movie = start.movie;
    m_def.samplesPerBlock = m_head.streamedMp3 ? 0 : m_head.samplesPerBlock;
    // One nominal block: what a frame without a block plays as silence.
    m_def.sampleCount = m_def.samplesPerBlock;
    m_def.loadedCompletely = true;
    def = &m_def;
    pull = &TimelineStreamChannel::pump;
    timeline = this;
    // Heard from the frame it starts at: frame × samples a frame, in 44k frames.
    playedFrames = start.frame > 0 ? int32_t(media::SoundFormat::to44kFrames(m_def.format, int64_t(start.frame) * m_def.samplesPerBlock)) : 0;
    m_reader.attach(start.bytes, 0, start.end);
    position = start.position >= 0 ? start.position : start.frame > 0 ? int32_t(int64_t(start.frame) * m_def.samplesPerBlock) : 0;
    if (start.definitions)
        m_events = std::make_unique<StreamEventSounds>(*start.definitions, start.events);
}

void TimelineStreamChannel::publish(int32_t bytesLoaded, int32_t framesLoaded, bool complete, int64_t nowMs)
{
    // Release: the pump reads the bytes below the count after it.
    m_bytesLoaded.store(std::min(bytesLoaded, m_end), std::memory_order_release);
    m_framesLoaded.store(framesLoaded, std::memory_order_relaxed);
    m_nowMs.store(nowMs, std::memory_order_relaxed);
    m_complete.store(complete, std::memory_order_release);
}

void TimelineStreamChannel::moveData(const uint8_t* bytes, int32_t end)
{
    const uint8_t* old = m_reader.data();
    // The block being decoded is read at its place in the new bytes (the
    // decoder follows its definition's data when it moves).
    if (m_def.data && old)
        m_def.data = bytes + (m_def.data - old);
    m_reader.attach(bytes, 0, end);
    m_end = end;
}

int32_t TimelineStreamChannel::pump(media::CSoundChannel* channel) { return static_cast<TimelineStreamChannel*>(channel)->pumpFrame(); }

bool TimelineStreamChannel::mayReadOn()
{
    if (!m_waiting)
        return true;
    if (m_head.streamedMp3) {
        if (m_nowMs.load(std::memory_order_relaxed) - m_dryAtMs < m_waitMs && !m_complete.load(std::memory_order_acquire))
            return false;
    } else if (m_framesLoaded.load(std::memory_order_relaxed) < m_blocksPumped + m_waitFrames
        && !m_complete.load(std::memory_order_acquire)) {
        return false;
    }
    m_waiting = false;
    return true;
}

int32_t TimelineStreamChannel::pumpFrame()
{
    if (m_ended.load(std::memory_order_relaxed) || !mayReadOn())
        return kNoData;
    const int32_t available = m_complete.load(std::memory_order_acquire) ? m_end : m_bytesLoaded.load(std::memory_order_acquire);
    m_reader.setPosition(m_pumpPosition);
    for (;;) {
        int32_t length = 0;
        const int32_t code = m_reader.getTag(available, &length);
        if (code == -1) {
            m_waiting = true;
            m_dryAtMs = m_nowMs.load(std::memory_order_relaxed);
            return m_complete.load(std::memory_order_acquire) ? kData : kNoData;
        }
        if (code < 0) {
            // A tag running past the data: the stream ends here.
            m_ended.store(true, std::memory_order_relaxed);
            return kNoData;
        }
        const int32_t tagEnd = m_reader.position() + length;
        if (code == kEnd) {
            m_pumpPosition = tagEnd;
            m_ended.store(true, std::memory_order_relaxed);
            return kData;
        }
        if (code == kShowFrame) {
            m_pumpPosition = tagEnd;
            ++m_blocksPumped;
            return kData;
        }
        if (code == kSoundStreamBlock)
            takeBlock(tagEnd);
        else if (code == kStartSound || code == kDefineSound || code == kDefineSoundWithFlags)
            takeEventTag(code, tagEnd);
        m_pumpPosition = tagEnd;
        m_reader.setPosition(tagEnd);
    }
}

void TimelineStreamChannel::takeBlock(int32_t tagEnd)
{
    int32_t samples = 0;
    int32_t seek = 0;
    switch (m_head.codec()) {
    case SoundCodec::Pcm:
    case SoundCodec::Adpcm:
    case SoundCodec::PcmLittleEndian:
        samples = m_head.samplesPerBlock;
        break;
    case SoundCodec::Mp3:
        samples = m_reader.getWord();
        seek = int16_t(m_reader.getWord());
        break;
    default:
        // Nellymoser: four samples a byte.
        samples = (tagEnd - m_reader.position()) * 4;
        break;
    }
    if (m_reader.underrun() || m_reader.position() > tagEnd)
        return;
    m_def.data = m_reader.data() + m_reader.position();
    m_def.dataLength = tagEnd - m_reader.position();
    m_def.latencySeek = 0;
    if (!decoder) {
        blockRemaining = 0;
        return;
    }
    // The MP3 decoder keeps its state from block to block; the others
    // start each block afresh.
    const bool mp3 = m_head.codec() == SoundCodec::Mp3;
    decoder->start(&m_def, !mp3 || m_firstBlock ? 1 : 0, m_head.streamedMp3 ? 1 : 0);
    m_firstBlock = false;
    if (mp3)
        syncMp3(samples, seek);
    blockRemaining = std::max(samples, 0);
    // The stream's position, which the mixer reports to the channel's
    // owner: the samples of the blocks pumped, this one's included.
    position += blockRemaining;
}

void TimelineStreamChannel::takeEventTag(int32_t code, int32_t tagEnd)
{
    if (!m_events || !mixer)
        return;
    const uint8_t* body = m_reader.data() + m_reader.position();
    const int32_t length = tagEnd - m_reader.position();
    if (code != kStartSound) {
        m_events->defineSound(body, length);
        return;
    }
    // The tag's frame is heard from where the block after it begins: where
    // this pull's samples go in the chunk.
    m_events->startSound(*mixer, m_reader.tagStart(), body, length, pullOffset, transform.get());
}

bool TimelineStreamChannel::takesStartSound(int32_t tagStart)
{
    if (!m_events)
        return false;
    return m_events->startedByPump(tagStart) || (!m_ended.load(std::memory_order_relaxed) && tagStart >= m_pumpPosition);
}

void TimelineStreamChannel::syncMp3(int32_t& samples, int32_t seek)
{
    if (m_restarted) {
        m_restarted = false;
        if (samples == 0 && seek >= 0)
            return;
        m_underrun = true;
    }
    if (m_underrun && samples > 0) {
        m_underrun = false;
        if (seek > 0) {
            const int32_t skip = std::min(seek, samples);
            decoder->decode(nullptr, skip, 0);
            samples -= skip;
        }
    }
    if (seek < 0)
        m_underrun = true;
}

} // namespace coreplayer
