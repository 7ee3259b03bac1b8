/*
 * Turns compressed audio samples into PCM, one held sample at a time. configure picks a decoder
 * and the output shape, submit starts the decoder on a sample, and pullSamples takes the sound out
 * until the sample is used up, which lets submit take the next. Block codecs decode a whole packet
 * into m_pcm and hand it out in pieces, while the others decode straight into the caller's buffer.
 * A new format waits in outputFormat until the old one's sound has come out, and submit refuses
 * the format change sample until then.
 */
#include "media/stream/decode/AudioMediaComponent.h"

#include "media/sound/stream/StreamAudioSupport.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaSample.h"

#include <algorithm>
#include <climits>

namespace media::stream {

namespace {

constexpr int32_t kDrainScratchBytes = 1024;

bool isCachedCode(uint32_t code)
{
    // The shared cache serves the multiples of 16 up to kSoundSpeex. AAC and anything else goes to
    // the hook in decoderFor.
    return code <= kSoundSpeex && code != kSoundAac && code % 16 == 0;
}

} // namespace

AudioMediaComponent::AudioMediaComponent(DecoderHook hook)
    : m_hook(std::move(hook))
{
}

MediaComponent* AudioMediaComponent::make(void*)
{
    return new AudioMediaComponent;
}

AudioMediaComponent::~AudioMediaComponent()
{
    releaseHeld();
}

SoundDecoder* AudioMediaComponent::decoderFor(uint32_t code)
{
    if (isCachedCode(code))
        return m_cache.get(code, true);
    // The hooked decoder is kept while the same code is asked for. A null result is not remembered
    // as an answer, so the next call asks the hook again.
    if (!m_hooked || m_hookedCode != code) {
        m_hooked = m_hook ? m_hook(code) : nullptr;
        m_hookedCode = code;
    }
    return m_hooked.get();
}

void AudioMediaComponent::growBuffer(int32_t frames)
{
    if (int32_t(m_pcm.size()) >= 4 * frames)
        return;
    // Four bytes a frame, and the old contents are cleared, so this must not run while decoded
    // sound waits in the buffer.
    m_pcm.assign(size_t(4) * size_t(frames), 0);
}

void AudioMediaComponent::releaseHeld()
{
    if (m_held)
        m_held->release();
    m_held = nullptr;
}

bool AudioMediaComponent::configure(const MediaFormat& input, MediaFormat* output)
{
    if (input.mediaKind != 2)
        return false;
    m_input = input;
    if (output) {
        m_shape = {output->sampleRate, output->channelCount, output->bytesPerSample};
    }
    // Kept before setUp changes the shape, because outputFormat compares request with request.
    // Speex asked for at 44100 Hz stereo comes out at 22050 Hz mono, and comparing with that would
    // make the same request look new.
    m_requested = m_shape;
    m_awaitingFormat = false;
    setUp();
    m_outputValid = true;
    if (output) {
        output->sampleRate = m_shape.rate;
        output->channelCount = m_shape.channels;
        output->bytesPerSample = m_shape.bytesPerSample;
    }
    return m_decoder != nullptr;
}

void AudioMediaComponent::setUp()
{
    m_code = uint32_t(m_input.outputKind);
    // The trip through the flags forces the shape into what they can express: 48000 Hz with 6
    // channels becomes 44100 Hz stereo.
    const uint32_t flags = formatFlagsFor(m_shape.rate, m_shape.channels, m_shape.bytesPerSample);
    // What the flags say is what the decoders are told; the output follows it.
    m_shape = formatFromFlags(flags);
    m_decoder = decoderFor(m_code);
    m_speech = false;
    switch (m_code) {
    case kSoundAac:
        m_shape = {44100, 2, 2};
        break;
    case kSoundSpeex:
        m_speech = true;
        // The rate after pullBlock's stretch, not the rate the decoder itself puts out.
        m_shape.rate = 22050;
        growBuffer(kBlockBufferUnits);
        break;
    case kSoundNellymoser16k:
        m_shape.rate = 22050;
        growBuffer(kBlockBufferUnits);
        break;
    case kSoundG711ALaw:
    case kSoundG711MuLaw:
        m_speech = true;
        m_shape.rate = 11025;
        growBuffer(kBlockBufferUnits);
        break;
    case kSoundNellymoser8k:
        m_shape.rate = 11025;
        growBuffer(kBlockBufferUnits);
        break;
    case kSoundNellymoser:
        growBuffer(kBlockBufferUnits);
        break;
    default:
        m_shape.bytesPerSample = 2;
        break;
    }
    // Must come before the frame size below, which every byte count in the pull methods is based
    // on.
    if (isBlockCodec(m_code))
        m_shape.channels = 1;
    m_frameBytes = int32_t(m_shape.channels) * int32_t(m_shape.bytesPerSample);
    // Until submit starts the decoder, pullSamples gives nothing. That start then carries the
    // reset argument.
    m_reset = true;
    m_def = SoundDef {};
    m_def.format = m_code | formatFlagsFor(m_shape.rate, m_shape.channels, m_shape.bytesPerSample);
    m_def.samplesPerBlock = 1;
    m_def.fromNetworkStream = true;
    m_pending = false;
    m_available = 0;
    m_readPosition = 0;
}

bool AudioMediaComponent::submit(MediaSample* sample, bool)
{
    // False leaves the sample with the caller. True means it was taken over, even where it is
    // released here without being decoded.
    if (m_pending || !m_decoder || !sample)
        return false;
    if (sample->kind == MediaSample::kAudioFormatChange) {
        // outputFormat has followed the change, unless the old format's
        // last samples are still coming out.
        if (m_awaitingFormat)
            return false;
        sample->release();
        return true;
    }
    if (m_code == kSoundAac) {
        // A zero second byte marks the AAC configuration packet. Sound that arrives before the
        // first one is dropped, as the decoder could not be set up for it.
        const bool configuration = sample->length > 1 && sample->data[1] == 0;
        if (!m_aacStarted && !configuration) {
            sample->release();
            return true;
        }
        if (configuration)
            m_aacStarted = true;
    }
    if (sample->length < 1 || !sample->data) {
        sample->release();
        return true;
    }
    releaseHeld();
    m_held = sample;
    // More stream: no end guard after this packet.
    m_def.samplesPerBlock = 1;
    // The first byte is the tag's flags byte, so a 10-byte sample gives the decoder 9 bytes.
    // heldStillInUse must ask about this same range.
    m_def.data = sample->data + 1;
    m_def.dataLength = int32_t(sample->length) - 1;
    // Only the first packet after a set-up or reset passes 1, so decoder state carries over
    // between packets.
    m_decoder->start(&m_def, m_reset ? 1 : 0, 1);
    m_reset = false;
    m_pending = true;
    m_available = 0;
    m_readPosition = 0;
    return true;
}

bool AudioMediaComponent::heldStillInUse() const
{
    // The decoder was given a pointer into the sample, so the sample may not be released while
    // this is true.
    return m_held && m_decoder && m_decoder->refersTo(m_held->data + 1, int32_t(m_held->length) - 1);
}

bool AudioMediaComponent::pullSamples(PcmRequest* request)
{
    if (m_reset || !m_pending || !m_decoder || !request)
        return false;
    request->written = 0;
    return isBlockCodec(m_code) ? pullBlock(request) : pullStream(request);
}

bool AudioMediaComponent::pullBlock(PcmRequest* request)
{
    if (m_available == 0) {
        const int32_t n = framesPerPacket(m_code, m_held, m_shape);
        const bool stretched = m_code != kSoundNellymoser;
        // linearStretch works in place, so the buffer must hold the stretched count and not just
        // the decoded one. The added 1 covers the fraction that the conversion cuts off.
        const int32_t needed = stretched ? int32_t(float(n) * kSpeechStretch) + 1 : n;
        if (n < 0 || int64_t(needed) * m_frameBytes > int64_t(m_pcm.size())) {
            // Larger than the block buffer: the packet is dropped whole.
            releaseHeld();
            m_pending = false;
            request->timestamp = 0;
            return true;
        }
        auto* samples = reinterpret_cast<int16_t*>(m_pcm.data());
        m_readPosition = 0;
        const int32_t decoded = std::max(0, m_decoder->decode(samples, n, 0));
        if (decoded == 0)
            m_pending = false;
        if (!stretched) {
            m_available = decoded * m_frameBytes;
        } else {
            const int32_t up = int32_t(float(decoded) * kSpeechStretch);
            m_available = up * m_frameBytes;
            linearStretch(samples, decoded, up);
        }
        if (m_available == 0) {
            releaseHeld();
            request->timestamp = 0;
            return true;
        }
    }
    // Counts are in bytes here. With 2000 available and a capacity of 1536, one pull gives 1536
    // and the next 464, and only then is the sample released. Both pieces carry the packet's own
    // timestamp.
    const int32_t n = std::min(int32_t(request->capacity), m_available - m_readPosition);
    std::copy_n(m_pcm.data() + m_readPosition, n, request->buffer);
    m_readPosition += n;
    request->written = uint32_t(n);
    request->timestamp = m_held ? int32_t(m_held->timestamp) : 0;
    if (m_readPosition >= m_available) {
        m_pending = false;
        m_available = 0;
        m_readPosition = 0;
        releaseHeld();
    }
    return true;
}

bool AudioMediaComponent::pullStream(PcmRequest* request)
{
    if (m_frameBytes <= 0)
        return false;
    int32_t most = framesPerPacket(m_code, m_held, m_shape);
    if (most < 0 || !m_held)
        most = kDefaultMaxFrames;
    // Asks for no more than the packet has left: ADPCM at 22050 Hz has a limit of 1024 frames, so
    // after 1000 at most 24 are requested.
    const int32_t frames = std::min(int32_t(request->capacity) / m_frameBytes, most - m_readPosition / m_frameBytes);
    const int32_t decoded = frames > 0 ? std::max(0, m_decoder->decode(reinterpret_cast<int16_t*>(request->buffer), frames, 0)) : 0;
    request->written = uint32_t(decoded * m_frameBytes);
    // The decoders give no times of their own: the packet's, plus the
    // position reached within it.
    const int64_t position = int64_t(m_readPosition) * 1000 / m_frameBytes / int64_t(std::max<uint32_t>(m_shape.rate, 1));
    // What the end of the stream lets out after the last packet went
    // follows on from that packet's time.
    request->timestamp = m_held ? int32_t(int64_t(m_held->timestamp) + position) : m_followingTime;
    // Counted in bytes: 4410 frames of 4 bytes add 17640, which the next pull at 44100 Hz turns
    // into 100 ms past the packet's time.
    m_readPosition += decoded * m_frameBytes;
    if (decoded > 0) {
        m_followingTime = int32_t(int64_t(request->timestamp) + int64_t(decoded) * 1000 / int64_t(std::max<uint32_t>(m_shape.rate, 1)));
        return true;
    }
    // No output does not yet mean the packet is finished. While the decoder still refers to its
    // bytes it stays pending, and submit goes on refusing. Without a held sample this ends the
    // pulls that letOutHeldFrame opened.
    if (!heldStillInUse()) {
        m_pending = false;
        releaseHeld();
        m_readPosition = 0;
    }
    return false;
}

void AudioMediaComponent::resetOutput(int32_t)
{
    if (!m_decoder || m_reset)
        return;
    // The codes left over may keep sound inside the decoder, so it is decoded into scratch and
    // thrown away.
    const bool drains = !isBlockCodec(m_code) && m_code != kSoundPcm && m_code != kSoundPcmLittleEndian && m_code != kSoundAdpcm;
    if (drains && m_held) {
        ++m_drains;
        int16_t scratch[kDrainScratchBytes / 2];
        // About 512 bytes a step, half the scratch buffer: 128 frames of 4 bytes.
        const int32_t step = std::max(1, 512 / std::max(1, m_frameBytes));
        while (m_decoder->decode(scratch, step, 0) > 0) {
        }
    }
    if (m_held && !heldStillInUse()) {
        m_pending = false;
        releaseHeld();
    }
    // AAC decoding goes on without a reset at the next start. For the other codes pulls give
    // nothing until submit has started the decoder again.
    if (m_code != kSoundAac)
        m_reset = true;
    m_available = 0;
    m_readPosition = 0;
}

bool AudioMediaComponent::holdsOutput() const
{
    // An MP3 decoder lets a frame out once the next frame's header is
    // there: until its end guard went, it holds the last one back.
    return m_decoder && (m_pending || (m_code == kSoundMp3 && !m_reset && m_def.samplesPerBlock != 0));
}

void AudioMediaComponent::letOutHeldFrame()
{
    // The end guard lets the MP3's last frame out on the next pulls (then
    // nothing is pending again).
    if (m_code == kSoundMp3 && m_decoder && !m_reset) {
        m_def.samplesPerBlock = 0;
        // Opens pullSamples again although no packet may be held. pullStream then uses the default
        // frame limit and dates the sound by m_followingTime.
        m_pending = true;
    }
}

void AudioMediaComponent::endOfStream()
{
    letOutHeldFrame();
    if (m_input.eventSink)
        m_input.eventSink->drained(MediaEventSink::kDrainedAudio);
}

bool AudioMediaComponent::outputFormat(const MediaFormat& input, MediaFormat* output)
{
    const auto current = [&] {
        if (output) {
            output->sampleRate = m_shape.rate;
            output->channelCount = m_shape.channels;
            output->bytesPerSample = m_shape.bytesPerSample;
        }
        return true;
    };
    // The sound decoders take no new configuration mid-stream: the same
    // code and shape keep the current output; anything else sets up
    // afresh, once what the old format holds has come out (the format
    // change waits for that: submit refuses it meanwhile).
    const AudioOutputShape asked = output ? AudioOutputShape {output->sampleRate, output->channelCount, output->bytesPerSample} : m_requested;
    // Without an output the asked shape equals the requested one, so the code alone decides.
    if (m_decoder && uint32_t(input.outputKind) == m_code && asked == m_requested)
        return current();
    if (holdsOutput()) {
        letOutHeldFrame();
        // The caller is still told the old shape, which fits the sound yet to be pulled. Only
        // configure clears this flag, so outputFormat has to be asked again after those pulls.
        m_awaitingFormat = true;
        return current();
    }
    releaseHeld();
    m_pending = false;
    return configure(input, output);
}

}
