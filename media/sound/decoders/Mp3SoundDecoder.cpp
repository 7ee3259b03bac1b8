/*
 * Turns MP3 data into PCM in layers: refill() has the Mp3Decoder put a frame into m_pcm, convert()
 * brings it to the declared rate and channels, and produce() alternates the two until the request
 * is met or the input gives out. start() comes first, as it sets the definition the others read.
 * Unread PCM, the ring and the phase outlive a call, and also a start() whose 'restart' is not 1,
 * so the next block of a stream carries on where the last one ended.
 */
#include "media/sound/decoders/Mp3SoundDecoder.h"

#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

Mp3SoundDecoder::Mp3SoundDecoder()
    : m_decoder(std::make_unique<Mp3Decoder>())
{
}

// The stream's rate and channels from its first frame; with 'count' 1 the
// samples of the run of frames at that rate also correct the definition's
// sample count.
void Mp3SoundDecoder::scanFrames(int32_t count)
{
    const uint8_t* data = m_def->data;
    const int64_t length = m_def->dataLength;
    double samples = 0;
    int32_t rate = 0;
    Mp3FrameInfo info;
    for (int64_t at = 0; length - at >= 4;) {
        if (!Mp3FrameHeader::parse(data + at, info)) {
            // No header here: move one byte on, which also passes over tags or junk before the
            // first frame.
            ++at;
            continue;
        }
        if (rate == 0) {
            rate = info.sampleRate;
            m_actualRate = rate;
            m_actualChannels = info.channels;
        } else if (info.sampleRate != rate) {
            break;
        }
        samples += info.samplesPerFrame;
        if (count != 1)
            break;
        at += info.frameBytes();
    }
    // The samples are counted at the stream's rate and the definition wants them at the declared
    // one: 100 frames of 1152 samples at 44100 Hz, declared 22050, give 57600.
    if (count == 1 && rate > 0)
        m_def->sampleCount = int32_t(std::lrint(samples * SoundFormat::sampleRate(m_def->format) / rate));
}

void Mp3SoundDecoder::start(SoundDef* def, int32_t restart, int32_t count)
{
    m_def = def;
    m_data = def->data;
    m_framesToSkip = def->latencySeek;
    if (restart == 1) {
        if (!m_decoder)
            m_decoder = std::make_unique<Mp3Decoder>();
        m_decoder->reset();
        m_pcmBytes = m_pcmRead = 0;
        m_guardFed = false;
        std::memset(m_ring, 0, sizeof m_ring);
        m_ringNext = 0;
        m_accumulator = 0;
    }
    m_readOffset = 0;
    m_lastData = def->data;
    m_dataLength = def->dataLength;
    if (def->data && def->dataLength > 4) {
        // -1 stays when the scan finds no frame header; the first decoded frame then sets the
        // rate.
        m_actualRate = -1;
        // A stream block is taken at its declared format without a scan; refill() corrects both
        // values once a frame is decoded.
        if (def->samplesPerBlock) {
            m_actualRate = SoundFormat::sampleRate(def->format);
            m_actualChannels = SoundFormat::channels(def->format);
        } else {
            scanFrames(count);
        }
    }
    m_status = 0;
}

// Decodes the next frame into the emptied PCM buffer.
Mp3SoundDecoder::Refill Mp3SoundDecoder::refill()
{
    m_pcmBytes = m_pcmRead = 0;
    // Each status but Decoded moves the stream on or asks for input.
    for (int32_t attempt = 0; attempt < 64 && m_decoder; ++attempt) {
        int32_t produced = 0;
        int32_t rate = 0;
        int32_t channels = 0;
        switch (m_decoder->decode(m_pcm, kPcmBufferBytes, produced, rate, channels)) {
        case Mp3DecodeStatus::Decoded:
            if (produced > 0) {
                m_actualRate = rate;
                m_actualChannels = channels;
                m_pcmBytes = produced;
                return Refill::Ready;
            }
            break;
        case Mp3DecodeStatus::NeedsInput:
            if (m_data && m_readOffset < m_def->dataLength) {
                m_decoder->feed(m_def->dataLength - m_readOffset, m_data + m_readOffset);
                // Everything up to the present length has been fed. If dataLength grows later, the
                // next request for input feeds just the new bytes.
                m_readOffset = m_def->dataLength;
            } else if (!m_guardFed && !m_def->samplesPerBlock && !m_def->starved) {
                // The whole sound is here: its last frame needs the guard.
                m_decoder->feedEndOfStream();
                m_guardFed = true;
            } else {
                return Refill::Stop;
            }
            break;
        case Mp3DecodeStatus::LostSync:
            return Refill::Stop;
        case Mp3DecodeStatus::NoSamples:
            return Refill::ZeroRest;
        case Mp3DecodeStatus::Error:
            // Dropping the decoder makes the failure last: decode() answers 0 with status 3 until
            // a start() with 'restart' 1 creates another.
            m_decoder.reset();
            return Refill::Stop;
        }
    }
    return Refill::Stop;
}

// Frames of the PCM buffer at the declared rate and channels.
int32_t Mp3SoundDecoder::convert(int16_t* out, int32_t frames)
{
    const int32_t declaredRate = SoundFormat::sampleRate(m_def->format);
    const int32_t declaredChannels = SoundFormat::channels(m_def->format);
    // m_pcmBytes and m_pcmRead count bytes, while a frame is one 16-bit sample per channel of the
    // stream, not of the declared format.
    const int32_t available = (m_pcmBytes - m_pcmRead) / (2 * m_actualChannels);
    const int16_t* pcm = m_pcm + m_pcmRead / 2;
    if (m_actualRate == declaredRate && m_actualChannels == declaredChannels) {
        const int32_t n = std::min(frames, available);
        std::memcpy(out, pcm, sizeof(int16_t) * size_t(n * declaredChannels));
        m_pcmRead += n * 2 * m_actualChannels;
        return n;
    }
    int32_t taken = 0;
    int32_t produced = 0;
    while (produced < frames) {
        // The accumulator decides between taking a frame in and putting one out. From 22050 to
        // 44100 Hz, taking one lowers it from 0 to -44100, and two outputs of 22050 bring it back
        // to 0, so each input frame gives two. It is kept between calls, so the ratio holds across
        // PCM buffers.
        if (m_accumulator >= 0) {
            if (taken == available)
                break;
            const int16_t* frame = pcm + taken * m_actualChannels;
            m_ring[m_ringNext][0] = frame[0];
            // A mono sample fills both columns, so stereo output has it on both sides; mono output
            // from a stereo stream reads the first column alone.
            m_ring[m_ringNext][1] = m_actualChannels == 2 ? frame[1] : frame[0];
            m_ringNext = (m_ringNext + 1) % kRingFrames;
            ++taken;
            m_accumulator -= declaredRate;
            continue;
        }
        // Equal rates take the newest entry; otherwise the one 32 frames back.
        const float* source = m_actualRate == declaredRate ? m_ring[(m_ringNext + kRingFrames - 1) % kRingFrames] : m_ring[m_ringNext];
        for (int32_t c = 0; c < declaredChannels; ++c)
            out[produced * declaredChannels + c] = int16_t(std::clamp(std::lrint(source[c]), -32768L, 32767L));
        ++produced;
        m_accumulator += m_actualRate;
    }
    m_pcmRead += taken * 2 * m_actualChannels;
    return produced;
}

int32_t Mp3SoundDecoder::produce(int16_t* out, int32_t frames)
{
    const int32_t channels = SoundFormat::channels(m_def->format);
    int32_t produced = 0;
    while (produced < frames) {
        if (m_pcmRead >= m_pcmBytes) {
            const Refill refill = this->refill();
            if (refill == Refill::ZeroRest)
                std::memset(out + produced * channels, 0, sizeof(int16_t) * size_t((frames - produced) * channels));
            // What was converted before the stop is still answered; frames zeroed for ZeroRest are
            // not part of the count.
            if (refill != Refill::Ready)
                break;
        }
        produced += convert(out + produced * channels, frames - produced);
    }
    return produced;
}

int32_t Mp3SoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    if (!m_decoder || !m_def) {
        m_status = 3;
        return 0;
    }
    // A skip is just noted here, and the frames are decoded and dropped by the next call that has
    // an output.
    if (!out) {
        m_framesToSkip += std::max(frames, 0);
        return frames;
    }
    if (m_def->data != m_lastData) {
        // The progressively loaded data moved.
        if (m_lastData)
            m_decoder->rebase(m_lastData, m_dataLength, m_def->data);
        m_data = m_lastData = m_def->data;
    }
    // Updated after the rebase, which needs the old length together with the old address.
    m_dataLength = m_def->dataLength;
    int16_t scratch[1024 * 2];
    while (m_framesToSkip > 0 && m_decoder) {
        const int32_t n = int32_t(std::min<int64_t>(m_framesToSkip, 1024));
        const int32_t skipped = produce(scratch, n);
        m_framesToSkip -= skipped;
        // The input ran out during the skip. The remainder stays in m_framesToSkip, so a later
        // call goes on skipping before it delivers sound.
        if (skipped < n)
            return 0;
    }
    if (!m_decoder) {
        m_status = 3;
        return 0;
    }
    return produce(out, std::max(frames, 0));
}

bool Mp3SoundDecoder::refersTo(const uint8_t* address, int32_t length) const
{
    return m_decoder && m_decoder->usesBuffer(address, length);
}

} // namespace media
