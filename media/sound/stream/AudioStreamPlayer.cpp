/*
 * Plays a stream of timestamped audio tags through a platform output. receiveTag settles the
 * format, then takes one of two ways: decodeAndQueue decodes the tag into a frame to push, or the
 * data goes into a jitter buffer from which fillFrame pulls frames for the output. returnFrame
 * takes frames of both kinds back; m_bufferedMs rises when a frame is filled and falls when it
 * returns, and it steers starting, speeding up and dropping. m_lock guards this state, while the
 * output is stopped, started and fed with the lock released, since its callbacks take it.
 */
#include "media/sound/stream/AudioStreamPlayer.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "media/sound/mixer/SoundSampleOps.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "base/Clock.h"

#include <speex/speex_jitter.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {
constexpr int32_t kFramesPerPacket = 2;
constexpr int32_t kRateKHz = 16;
constexpr uint32_t kPcm11k = 6;
constexpr uint32_t kPcm22k = 10;
constexpr uint8_t kAudioTagType = 8;

uint32_t read24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// The codecs named here run at a fixed rate whatever the format's rate bits say. Durations must be
// worked out with this and not with SoundFormat::sampleRate.
int32_t rateFor(uint32_t format)
{
    switch (SoundFormat::codec(format)) {
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Speex:
        return 16000;
    case SoundCodec::Nellymoser8k:
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 8000;
    default:
        return SoundFormat::sampleRate(format);
    }
}
}

// Answers the bytes used up, or 0. With 0, 'skip' tells the cases apart: non-zero is the size of a
// whole tag of another type to step over, zero means the bytes do not hold a whole tag. A payload
// of 100 bytes makes 11 + 100 + 4 = 115. tag.payload points into 'bytes', which must outlive the
// tag.
size_t readStreamAudioTag(const uint8_t* bytes, size_t length, StreamAudioTag& tag, size_t& skip)
{
    constexpr size_t kHeader = 11;
    constexpr size_t kTrailer = 4;
    skip = 0;
    if (!bytes || length < kHeader)
        return 0;
    const uint32_t payload = read24(bytes + 1);
    const size_t whole = kHeader + size_t(payload) + kTrailer;
    if (length < whole)
        return 0;
    if ((bytes[0] & 0x1F) != kAudioTagType) {
        skip = whole;
        return 0;
    }
    tag.length = payload;
    tag.payload = payload ? bytes + kHeader : nullptr;
    // The fourth timestamp byte is the highest: bytes 00 00 01 followed by 01 give 0x01000001.
    tag.timestamp = uint32_t(bytes[7]) << 24 | read24(bytes + 4);
    tag.streamId = read24(bytes + 8);
    tag.extent = payload;
    return whole;
}

// Finds the transform in one of two places: between the tag's length and its extent, where the
// length stays, or at the end of the payload, which is then shortened so that the decoder does not
// take it for audio. Call it once per tag: a shortened tag keeps its stream id, so a second call
// could cut it again.
bool takeCarriedXform(StreamAudioTag& tag, SoundXform& xform)
{
    if (tag.streamId != kCarriedXformStreamId || !tag.payload)
        return false;
    const uint32_t end = std::max(tag.extent, tag.length);
    if (end - tag.length >= kCarriedXformBytes) {
        xform = readCarriedXform(tag.payload + end - kCarriedXformBytes);
        return true;
    }
    // Within the payload: after at least the format byte.
    if (tag.length <= kCarriedXformBytes)
        return false;
    tag.length -= kCarriedXformBytes;
    tag.extent = tag.length;
    xform = readCarriedXform(tag.payload + tag.length);
    return true;
}

uint32_t AudioStreamPlayer::nowMs()
{
    return uint32_t(platform::AudioBackEnd::clock().nowMillis());
}

AudioStreamPlayer::AudioStreamPlayer(const Options& options)
    : m_options(options)
    , m_live(!options.lowLatency)
    , m_voiceDecoders([this](uint32_t code) {
        // The same order as in decoder(): m_decoders, the player, then SoundDecoder::create.
        // m_decoders is looked up at the time of the call, not when the player is built.
        std::unique_ptr<SoundDecoder> d = m_decoders ? m_decoders(code) : nullptr;
        if (!d && m_options.player)
            d = m_options.player->createSoundDecoder(code);
        return d ? std::move(d) : SoundDecoder::create(code);
    })
{
    makeJitterBuffer(20);
    setFormat(kPlaceholderFormat, 0, true);
    m_output = platform::PlatformStreamAudioOutput::create(
        this, m_options.besideMix ? platform::AudioQueueRole::Beside : platform::AudioQueueRole::Mix);
    if (m_options.speakers)
        m_options.speakers->add(this);
}

AudioStreamPlayer::~AudioStreamPlayer()
{
    if (m_options.speakers)
        m_options.speakers->remove(this);
    // The output goes before the jitter buffer, which pullVoiceFrame reads on its behalf.
    m_output->close();
    m_output.reset();
    if (m_jitter)
        jitter_buffer_destroy(m_jitter);
}

bool AudioStreamPlayer::isVoiceCodec(SoundCodec codec)
{
    return codec == SoundCodec::Speex || codec == SoundCodec::G711ALaw || codec == SoundCodec::G711MuLaw;
}

bool AudioStreamPlayer::usesJitterBuffer() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return isVoiceCodec(codec()) || m_live;
}

int32_t AudioStreamPlayer::sampleRate() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return rateFor(m_def.format);
}

uint32_t AudioStreamPlayer::outputFormatWord() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const SoundCodec c = codec();
    // PCM decoders hand the data's own samples through; the others give 16-bit.
    if (c == SoundCodec::Pcm || c == SoundCodec::PcmLittleEndian)
        return m_def.format;
    return m_def.format | SoundFormat::k16Bit;
}

// Sample frames in a tag. 'dataLength' leaves out the format byte, and 0 or less asks for a
// codec's usual size. MP3 and AAC go by m_def.sampleCount when it is set, so the answer depends on
// m_def too.
int32_t AudioStreamPlayer::samplesPerTag(uint32_t formatByte, int32_t dataLength) const
{
    const int32_t shift = SoundFormat::rateShift(formatByte);
    switch (SoundFormat::codec(formatByte)) {
    case SoundCodec::Pcm:
    case SoundCodec::PcmLittleEndian:
        return dataLength > 0 ? dataLength / SoundFormat::frameSize(formatByte) : 1024 >> shift;
    case SoundCodec::Adpcm:
        return 2048 >> shift;
    case SoundCodec::Mp3:
        return m_def.sampleCount > 0 ? m_def.sampleCount : 1152;
    case SoundCodec::Aac:
        // An AAC frame: 1024 samples.
        return m_def.sampleCount > 0 ? m_def.sampleCount : 1024;
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser: {
        // 64 bytes make 256 samples, and a part of a block counts for nothing: 100 bytes give 400
        // / 256 * 256 = 256.
        if (dataLength > 0)
            return (dataLength * 4) / 256 * 256;
        const SoundCodec c = SoundFormat::codec(formatByte);
        if (c == SoundCodec::Nellymoser16k)
            return 768;
        if (c == SoundCodec::Nellymoser8k)
            return 256;
        const int32_t rate = SoundFormat::sampleRate(formatByte);
        return rate < 11001 ? 256 : rate < 20001 ? 512 : rate < 40001 ? 1024 : 2048;
    }
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 80 * kFramesPerPacket;
    case SoundCodec::Speex:
        return kFramesPerPacket * (kRateKHz < 9 ? 160 : 320);
    default:
        return 1024;
    }
}

double AudioStreamPlayer::tagDuration(const StreamAudioTag& tag) const
{
    if (!tag.payload || tag.length == 0)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const uint32_t fb = tag.payload[0];
    // Goes by the tag's own format byte, which can differ from m_def: a Speex tag lasts 640 * 1000
    // / 16000 = 40 ms.
    return samplesPerTag(fb, int32_t(tag.length) - 1) * 1000.0 / rateFor(fb);
}

void AudioStreamPlayer::setFormat(uint32_t formatByte, int32_t dataLength, bool reset)
{
    // Cleared first, as samplesPerTag reads m_def.sampleCount and a count from the old format
    // would carry over.
    if (reset) {
        m_def = SoundDef {};
        m_def.loadedCompletely = true;
        m_def.sampleCount = 0;
    }
    m_def.format = formatByte;
    m_samplesPerTag = samplesPerTag(formatByte, dataLength);
    m_def.samplesPerBlock = m_samplesPerTag;
}

void AudioStreamPlayer::makeJitterBuffer(int32_t stepMs)
{
    if (m_jitter)
        jitter_buffer_destroy(m_jitter);
    m_jitter = jitter_buffer_init(stepMs);
    m_jitterStep = stepMs;
    ++m_jitterMade;
}

void AudioStreamPlayer::resetJitter()
{
    // Empties the buffer but keeps its step. The loss state below goes with it, so concealment
    // does not reach over a stop.
    if (m_jitter)
        jitter_buffer_reset(m_jitter);
    m_jitterSpan = 40;
    m_lastJitterTimestamp = 0;
    m_lostRun = 0;
    m_pendingLoss = 0;
    m_voicePacketStarted = false;
}

void AudioStreamPlayer::setBufferTime(int32_t ms)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_bufferTimeMs = std::max(ms, 0);
}

int32_t AudioStreamPlayer::targetBufferTime() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A set buffer time wins; 0 leaves the target to the estimator, so the answer can change as
    // tags arrive.
    return m_bufferTimeMs > 0 ? m_bufferTimeMs : m_estimator.estimate();
}

double AudioStreamPlayer::bufferedMs() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_bufferedMs;
}
bool AudioStreamPlayer::outputStarted() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return !m_notStarted;
}
bool AudioStreamPlayer::stopped() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_stopped;
}
uint32_t AudioStreamPlayer::formatByte() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_def.format & 0xFF;
}
int32_t AudioStreamPlayer::lastSpeed() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_lastSpeed;
}
int32_t AudioStreamPlayer::jitterStepMs() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_jitterStep;
}
int32_t AudioStreamPlayer::jitterBuffersMade() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_jitterMade;
}
int32_t AudioStreamPlayer::concealedFrames() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_concealed;
}
int32_t AudioStreamPlayer::emptyVoiceFrames() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_emptyFrames;
}
bool AudioStreamPlayer::lastPacketEmpty() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_lastPacketEmpty;
}

bool AudioStreamPlayer::isPlaying()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return !m_stopped && m_bufferedMs > 0;
}

double AudioStreamPlayer::currentTime()
{
    const bool paused = m_output->isPaused();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Between returned frames the position runs on with the clock: a frame ending at 1000 that
    // came back 15 ms ago gives 1015. Paused, stopped or dry, it stands at the last frame's end.
    if (!m_stopped && m_bufferedMs > 0 && !paused && m_bufferPlayed)
        return m_lastPosition + (double(nowMs()) - m_lastClock);
    return m_lastPosition;
}

void AudioStreamPlayer::clockTick()
{
    m_output->retireElapsed();
}

SoundDecoder* AudioStreamPlayer::decoder()
{
    // Made on first use from m_def's codec and kept until stopLocked drops it, so a change of
    // format must go through a stop to get the right decoder.
    if (!m_decoder) {
        const uint32_t code = m_def.format & SoundFormat::kCodecMask;
        if (m_decoders)
            m_decoder = m_decoders(code);
        if (!m_decoder && m_options.player)
            m_decoder = m_options.player->createSoundDecoder(code);
        if (!m_decoder)
            m_decoder = SoundDecoder::create(code);
    }
    return m_decoder.get();
}

void AudioStreamPlayer::stop(bool flush)
{
    // Outside the player's lock: stopping waits for the output's callback,
    // which takes it.
    m_output->stop();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    stopLocked(flush);
}

void AudioStreamPlayer::stopLocked(bool flush)
{
    // Destroys the frames, including those the output was handed, so the output must have stopped
    // before.
    if (flush)
        m_pool.clear();
    m_decoder.reset();
    m_speedConverter = false;
    m_bufferedMs = 0;
    m_underrun = false;
    m_notStarted = true;
    m_stopped = true;
    m_outputRequested = false;
    m_bufferPlayed = false;
    m_skipCredit = 0;
    resetJitter();
}

// Decodes a voice tag and resamples it to 11025 or 22050, left in m_convertedTag behind a format
// byte until the next call. False means the codec is not one of these and the data is used as it
// is. True comes back even when nothing was decoded; the result is then the format byte alone,
// which the caller sees as a length of 0.
bool AudioStreamPlayer::convertVoice(const uint8_t* data, int32_t length, uint32_t formatByte)
{
    const SoundCodec c = SoundFormat::codec(formatByte);
    uint32_t outByte;
    int32_t outRate;
    if (c == SoundCodec::Nellymoser8k || c == SoundCodec::G711ALaw || c == SoundCodec::G711MuLaw) {
        outByte = kPcm11k;
        outRate = 11025;
    } else if (c == SoundCodec::Nellymoser16k || c == SoundCodec::Speex) {
        outByte = kPcm22k;
        outRate = 22050;
    } else {
        return false;
    }
    SoundDecoder* d = m_voiceDecoders.get(formatByte & SoundFormat::kCodecMask, true);
    m_convertedTag.assign(1, uint8_t(outByte));
    if (!d)
        return true;
    SoundDef def;
    def.format = formatByte;
    def.data = data;
    def.dataLength = length;
    def.loadedCompletely = true;
    d->start(&def, 1, 0);
    const int32_t inRate = rateFor(formatByte);
    const int32_t chunk = samplesPerTag(formatByte, length);
    m_converted.assign(size_t(chunk) * 2 + 64, 0);
    int32_t n = 0;
    for (;;) {
        const int32_t room = int32_t(m_converted.size()) - n;
        if (room <= 0)
            break;
        const int32_t got = d->decode(m_converted.data() + n, room, 0);
        if (got <= 0)
            break;
        n += got;
    }
    // 'def' is local while the decoder stays in m_voiceDecoders, so the decoder is started on null
    // before 'def' goes.
    d->start(nullptr, 0, 0);
    if (n <= 0)
        return true;
    const int32_t m = int32_t(int64_t(n) * outRate / inRate);
    // The stretch works in place, so the buffer must hold the longer of the two: 320 samples at
    // 16000 become 441 at 22050.
    m_converted.resize(size_t(std::max(n, m)));
    linearStretch(m_converted.data(), n, m);
    m_convertedTag.resize(1 + size_t(m) * 2);
    std::memcpy(m_convertedTag.data() + 1, m_converted.data(), size_t(m) * 2);
    return true;
}

// Call without holding m_lock, as these steps act on the output, whose callbacks take that lock.
void AudioStreamPlayer::runOutputStep(OutputStep step)
{
    switch (step) {
    case OutputStep::None:
        return;
    case OutputStep::Prime:
        // Running on silence until the target is buffered.
        m_output->resume();
        m_output->start();
        m_output->pause();
        return;
    case OutputStep::Start:
        m_output->resume();
        if (!m_output->isStarted())
            m_output->start();
        return;
    case OutputStep::Resume:
        m_output->resume();
        return;
    }
}

namespace {

// The AAC packet type of a configuration (the first byte after the flags).
constexpr uint8_t kAacConfigurationPacket = 0;

} // namespace

// Takes in one tag and answers its milliseconds, or 0 when it was dropped, empty or ignored.
// Decisions are made under the lock and noted in 'before', 'pushed' and 'after', which are carried
// out once it is released. An empty tag marks a break: what is buffered plays out and the
// estimator starts afresh.
int32_t AudioStreamPlayer::receiveTag(const StreamAudioTag& given, SoundTransformNode* node, const SoundXform* transform)
{
    // A transform given wins over the one the tag carries; the data never includes it.
    StreamAudioTag tag = given;
    SoundXform carried;
    // takeCarriedXform stands first in the condition so that it runs, and shortens the tag, even
    // when a transform was given.
    if (takeCarriedXform(tag, carried) && !transform)
        transform = &carried;
    const bool empty = !tag.payload || tag.length == 0;
    // A change of format stops the output first, outside the lock.
    if (!empty) {
        uint32_t fb = tag.payload[0];
        bool change;
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            // For such a player m_def holds the PCM format that convertVoice produces, so the
            // tag's byte is mapped the same way before comparing. Otherwise a run of Speex tags
            // would stop the output over and over. This mapping must match the one in
            // convertVoice.
            if (!m_live) {
                const SoundCodec c = SoundFormat::codec(fb);
                if (c == SoundCodec::Nellymoser8k || c == SoundCodec::G711ALaw || c == SoundCodec::G711MuLaw)
                    fb = kPcm11k;
                else if (c == SoundCodec::Nellymoser16k || c == SoundCodec::Speex)
                    fb = kPcm22k;
            }
            const bool ignored = (fb == 0x0B || fb == 0x0F) && tag.length == 5;
            change = fb != (m_def.format & 0xFF) && !ignored;
            if (ignored)
                return 0;
        }
        if (change) {
            stop(true);
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            const bool wasSpeex = codec() == SoundCodec::Speex;
            const bool wasG711 = codec() == SoundCodec::G711ALaw || codec() == SoundCodec::G711MuLaw;
            setFormat(fb, int32_t(tag.length) - 1, true);
            const bool isSpeex = codec() == SoundCodec::Speex;
            const bool isG711 = codec() == SoundCodec::G711ALaw || codec() == SoundCodec::G711MuLaw;
            // The step is 10 ms for Speex and 20 ms for G.711, changed on a direct switch between
            // the two. Other changes keep the buffer, which the stop has emptied.
            if ((wasG711 && isSpeex) || (wasSpeex && isG711))
                makeJitterBuffer(isSpeex ? 10 : 20);
            m_estimator.restartSlot();
            m_estimator.reset();
            m_speedConverter = false;
            m_lastSpeed = 0;
        }
    }

    OutputStep before = OutputStep::None;
    OutputStep after = OutputStep::None;
    platform::StreamAudioFrame* pushed = nullptr;
    int32_t result = 0;
    // Asked before the lock, as the output is never asked under it; only
    // this thread pauses or resumes it.
    const bool outputPaused = m_output && m_output->isPaused();
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_lastPacketEmpty = empty;
        m_stopped = empty;
        if (empty) {
            m_estimator.breakSegment();
            m_estimator.reset();
            // A remainder shorter than the target would otherwise wait for data that may not come,
            // so it is started at once.
            if (m_bufferedMs > 0) {
                m_notStarted = false;
                after = OutputStep::Start;
            }
            m_speedConverter = false;
        } else {
            const double duration = samplesPerTag(tag.payload[0], int32_t(tag.length) - 1) * 1000.0 / rateFor(tag.payload[0]);
            // A player that is not live has its voice codecs turned into PCM, so codec() is no
            // voice codec there and this comes down to m_live.
            const bool voice = isVoiceCodec(codec()) || m_live;
            const int32_t target = m_bufferTimeMs > 0 ? m_bufferTimeMs : m_estimator.estimate();
            if (m_skipCredit > 0) {
                m_skipCredit -= duration;
                return 0;
            }
            if (!voice && m_bufferedMs >= m_estimator.maximum()) {
                // Goes from the maximum down to the target in one gap: with a maximum of 2000, a
                // target of 500 and tags of 100 ms the credit is 1400, so this tag and the next 14
                // are dropped, 1500 ms together.
                m_skipCredit = m_estimator.maximum() - target - duration;
                return 0;
            }
            // The first tag after a stop gets the output running but paused; m_outputRequested
            // keeps later tags from doing so again.
            if (!voice && m_notStarted && !m_outputRequested) {
                before = OutputStep::Prime;
                m_outputRequested = true;
            }
            const uint8_t* data = tag.payload + 1;
            int32_t length = int32_t(tag.length) - 1;
            if (!m_live && convertVoice(data, length, tag.payload[0])) {
                data = m_convertedTag.data() + 1;
                length = int32_t(m_convertedTag.size()) - 1;
            }
            if (voice && codec() == SoundCodec::Aac && length >= 1 && data[0] == kAacConfigurationPacket) {
                // The configuration opens the decoder now: it is no audio
                // of its own, and in the jitter buffer it would take the
                // place of the first packet, of the same time.
                if (SoundDecoder* d = decoder()) {
                    m_def.data = data;
                    m_def.dataLength = length;
                    d->start(&m_def, 1, 0);
                    // The data is borrowed from the tag, so m_def lets go of it after the start.
                    m_def.data = nullptr;
                    m_def.dataLength = 0;
                }
                return 0;
            }
            m_estimator.record(tag.timestamp, m_samplesPerTag * 1000.0 / rateFor(m_def.format), nowMs());
            if (voice) {
                // There is no wait for a target here: the output starts with the first packet and
                // the jitter buffer does the smoothing.
                if (!m_outputRequested) {
                    before = OutputStep::Start;
                    m_outputRequested = true;
                } else if (outputPaused) {
                    before = OutputStep::Resume;
                }
                decoder();
                // Frames pulled from the jitter buffer take the transform
                // of the newest tag.
                m_hasVoiceTransform = transform != nullptr;
                if (transform)
                    m_voiceTransform = *transform;
                JitterBufferPacket packet {};
                // With no destroy callback set, the jitter buffer copies the bytes on put, so
                // nothing is written through the const_cast and the tag may go after this call.
                packet.data = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
                packet.len = spx_uint32_t(std::max(length, 0));
                packet.timestamp = tag.timestamp;
                packet.span = spx_uint32_t(std::lround(duration));
                m_jitterSpan = int32_t(packet.span);
                m_lastJitterTimestamp = tag.timestamp;
                if (length > 0)
                    jitter_buffer_put(m_jitter, &packet);
                m_notStarted = false;
                result = int32_t(duration);
            } else {
                bool startOutput = false;
                result = decodeAndQueue(node, tag, data, length, transform, pushed, startOutput);
                if (startOutput)
                    after = OutputStep::Start;
            }
        }
    }
    // The order matters: Prime has the output running and paused before the first frame arrives,
    // and Start resumes it once the frame that reached the target is queued.
    runOutputStep(before);
    if (pushed)
        m_output->pushFrame(pushed);
    runOutputStep(after);
    return result;
}

// Called with the lock held. Decodes one tag into a pooled frame, applies the transform, speeds
// the sound up if too much is buffered and hands the frame out in 'pushed' for the caller to queue
// after unlocking. When no samples come out, the frame is free again and 'pushed' is left alone.
int32_t AudioStreamPlayer::decodeAndQueue(SoundTransformNode* node, const StreamAudioTag& tag, const uint8_t* data,
    int32_t length, const SoundXform* transform, platform::StreamAudioFrame*& pushed, bool& startOutput)
{
    const uint32_t word = outputFormatWord();
    const int32_t frameBytes = SoundFormat::frameSize(word);
    const int32_t frames = m_samplesPerTag;
    platform::StreamAudioFrame* frame = getFrame(uint32_t(frames * frameBytes) + kSpareFrameBytes);
    SoundDecoder* d = decoder();
    if (!d) {
        frame->free = true;
        return 0;
    }
    m_def.data = data;
    m_def.dataLength = length;
    d->start(&m_def, codec() == SoundCodec::Mp3 ? 0 : 1, 0);
    auto* samples = reinterpret_cast<int16_t*>(frame->samples.get());
    const int32_t room = int32_t(frame->capacity) / frameBytes;
    int32_t n = d->decode(samples, std::min(frames, room), 0);
    if (codec() == SoundCodec::Mp3) {
        // Every frame the tag's data holds.
        for (int32_t more = n; more > 0 && n < room; n += more)
            more = d->decode(samples + n * SoundFormat::channels(word), room - n, 0);
    }
    m_def.data = nullptr;
    m_def.dataLength = 0;
    if (n < 1) {
        frame->free = true;
        return n;
    }
    applyTransform(samples, n, node, transform);
    const int32_t rate = rateFor(m_def.format);
    const int32_t target = m_bufferTimeMs > 0 ? m_bufferTimeMs : m_estimator.estimate();
    if (m_bufferedMs > 1.2 * target) {
        // With a target of 1000 this begins above 1200: 1250 buffered gives 128, 1350 gives 64,
        // 1700 gives 32 and 2300 gives 16.
        const int32_t speed = m_bufferedMs > target + 1200 ? 16 : m_bufferedMs > target + 600 ? 32 : m_bufferedMs > target + 300 ? 64 : 128;
        n = speedUp(samples, n, speed);
        m_speedConverter = true;
        m_lastSpeed = speed;
    }
    // Measured after speedUp, so m_bufferedMs counts what will be played, and returnFrame takes
    // off the same amount.
    const double duration = n * 1000.0 / rate;
    if (n < 1) {
        frame->free = true;
        return 0;
    }
    m_bufferedMs += duration;
    frame->length = uint32_t(n * frameBytes);
    frame->duration = duration;
    // The time at which the frame ends, as returnFrame makes it the position once the frame comes
    // back.
    frame->timestamp = tag.timestamp + duration;
    pushed = frame;
    if (m_notStarted && m_bufferedMs >= target) {
        m_notStarted = false;
        startOutput = true;
    }
    return int32_t(duration);
}

int32_t AudioStreamPlayer::speedUp(int16_t* samples, int32_t frames, int32_t speed)
{
    const uint32_t word = outputFormatWord();
    if (!SoundFormat::is16Bit(word))
        return frames;
    return m_adjuster.adjust(samples, frames, speed, frames * SoundFormat::frameSize(word), word);
}

// Works in place from one source: the given transform or, without one, the node's chain. The
// player's global transform is then combined with it. Samples that are not 16-bit stay as they
// are.
void AudioStreamPlayer::applyTransform(int16_t* samples, int32_t frames, SoundTransformNode* node, const SoundXform* transform)
{
    SoundXform x;
    if (transform)
        x = *transform;
    else if (node) {
        SoundXform chain;
        if (node->chainSoundXform(chain))
            x = chain;
    }
    if (m_options.player)
        x = clipUnderPlayer(x, m_options.player->globalSoundXform());
    const uint32_t word = outputFormatWord();
    if (SoundFormat::is16Bit(word) && !isIdentity(x))
        applyXform(word, samples, frames, x);
}

platform::StreamAudioFrame* AudioStreamPlayer::getFrame(uint32_t capacity)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto it = m_pool.begin(); it != m_pool.end();) {
        platform::StreamAudioFrame* f = it->get();
        // Reuses a frame of exactly this capacity. Free frames of other sizes met on the way are
        // destroyed, so sizes of an earlier format do not pile up; frames in use stay, as the
        // output holds plain pointers to them.
        if (f->free && f->capacity == capacity) {
            f->free = false;
            f->length = 0;
            f->duration = 0;
            return f;
        }
        if (f->free)
            it = m_pool.erase(it);
        else
            ++it;
    }
    m_pool.push_back(std::make_unique<platform::StreamAudioFrame>(this, capacity));
    return m_pool.back().get();
}

int32_t AudioStreamPlayer::fillFrame(platform::StreamAudioFrame* frame)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!frame)
        return -1;
    frame->length = 0;
    // A player that pushes its frames has none to pull and answers -1, which differs from the 0
    // that pullVoiceFrame gives when there is no sound for now.
    if (!(isVoiceCodec(codec()) || m_live))
        return -1;
    return pullVoiceFrame(frame);
}

int32_t AudioStreamPlayer::pullVoiceFrame(platform::StreamAudioFrame* frame)
{
    const int32_t rate = rateFor(m_def.format);
    int32_t frameSamples;
    switch (codec()) {
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        frameSamples = 80;
        break;
    case SoundCodec::Mp3:
        frameSamples = rate / 50;
        break;
    case SoundCodec::Aac:
        // A whole AAC frame a pull: each packet is taken once, in order
        // (its output rests on the frame before it).
        frameSamples = m_samplesPerTag;
        break;
    case SoundCodec::Speex:
        // 20 ms at 16000, half of the 40 ms a Speex tag counts for, so one packet can serve two
        // pulls.
        frameSamples = 320;
        break;
    default:
        frameSamples = m_samplesPerTag;
        break;
    }
    const uint32_t word = outputFormatWord();
    const int32_t frameBytes = SoundFormat::frameSize(word);
    if (frameSamples < 1 || uint32_t(frameSamples * frameBytes) > frame->capacity)
        return -1;
    SoundDecoder* d = decoder();
    if (!d)
        return -1;
    auto* out = reinterpret_cast<int16_t*>(frame->samples.get());
    const double frameMs = frameSamples * 1000.0 / rate;
    auto conceal = [&]() -> int32_t {
        // After kMaxConcealedRun frames without a packet, concealment gives way to empty frames;
        // the next packet sets the run back to 0.
        if (m_lostRun >= kMaxConcealedRun) {
            ++m_emptyFrames;
            return 0;
        }
        ++m_lostRun;
        const int32_t n = d->decodeOrConceal(out, frameSamples);
        if (n > 0)
            ++m_concealed;
        return n;
    };
    // Samples left of the last packet come first (none before the first:
    // a decoder that has no packet yet may answer with silence).
    int32_t n = m_voicePacketStarted ? d->decode(out, frameSamples, 0) : 0;
    if (n <= 0) {
        // While a gap is pending, frames are concealed without asking the jitter buffer: an
        // insertion of 40 ms with 20 ms frames leaves 20 ms, which is one more concealed pull.
        if (m_pendingLoss <= 0) {
            m_packet.resize(8192);
            JitterBufferPacket packet {};
            packet.data = reinterpret_cast<char*>(m_packet.data());
            packet.len = spx_uint32_t(m_packet.size());
            spx_int32_t offset = 0;
            // A missing frame moves the buffer on by the frame: with the
            // default concealment size (the step) a frame shorter than the
            // step (10 ms G.711 frames, 20 ms steps) would never move it.
            spx_int32_t concealMs = spx_int32_t(std::lround(frameMs));
            jitter_buffer_ctl(m_jitter, JITTER_BUFFER_SET_CONCEALMENT_SIZE, &concealMs);
            const int r = jitter_buffer_get(m_jitter, &packet, spx_int32_t(std::lround(frameMs)), &offset);
            if (r == JITTER_BUFFER_OK) {
                // Stays set after the call, unlike in decodeAndQueue: later pulls decode the
                // leftovers from m_packet, which is refilled once they have run out.
                m_def.data = m_packet.data();
                m_def.dataLength = int32_t(packet.len);
                // PCM has no frames of its own to end on: the packet's
                // samples are its leftovers, no more.
                if (codec() == SoundCodec::Pcm || codec() == SoundCodec::PcmLittleEndian)
                    m_def.sampleCount = int32_t(packet.len) / frameBytes;
                d->start(&m_def, 1, 0);
                m_voicePacketStarted = true;
                m_lostRun = 0;
                n = d->decode(out, frameSamples, 0);
            } else if (r == JITTER_BUFFER_MISSING) {
                n = conceal();
            } else if (r == JITTER_BUFFER_INSERTION) {
                n = conceal();
                m_pendingLoss = double(packet.span) - frameMs;
            }
            // A change of delay can drop or insert sound, so it is left to moments when the
            // decoder reports low activity.
            if (d->activity() <= 29)
                jitter_buffer_update_delay(m_jitter, nullptr, nullptr);
            jitter_buffer_tick(m_jitter);
        } else {
            n = conceal();
            m_pendingLoss -= frameMs;
        }
    }
    if (n <= 0)
        return 0;
    const double duration = n * 1000.0 / rate;
    frame->length = uint32_t(n * frameBytes);
    frame->duration = duration;
    frame->timestamp = m_lastTimestamp + duration;
    m_bufferedMs += duration;
    // No node reaches the pull, so the transform kept from the newest tag is used, with the
    // player's combined into it.
    applyTransform(out, n, nullptr, m_hasVoiceTransform ? &m_voiceTransform : nullptr);
    return n;
}

void AudioStreamPlayer::returnFrame(platform::StreamAudioFrame* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (frame->length > 0 && frame->duration > 0) {
        // Kept at 0 or more, as stopLocked may have zeroed the count while this frame was out.
        m_bufferedMs = std::max(0.0, m_bufferedMs - frame->duration);
        m_lastTimestamp = m_lastPosition = frame->timestamp;
        m_lastClock = nowMs();
        m_bufferPlayed = true;
        // Dry: the output runs on half buffers of silence meanwhile.
        if (m_bufferedMs < 1 && !m_live && !isVoiceCodec(codec()) && !m_stopped) {
            m_underrun = true;
            // Makes decodeAndQueue wait for the target again before it asks for a Start.
            // m_outputRequested stays set, so the output is not primed a second time.
            m_notStarted = true;
        }
    }
    // From here getFrame may hand the frame out again, so the caller must not use it after this
    // returns.
    frame->free = true;
    frame->length = 0;
    frame->duration = 0;
}

} // namespace media
