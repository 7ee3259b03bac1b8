#include "media/sound/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace media {

static_assert(Mp3Decoder::kEndGuardBytes == MAD_BUFFER_GUARD);
static_assert(MAD_F_FRACBITS == 28, "the 16-bit conversion assumes 28 fraction bits");

struct Mp3Decoder::Mad {
    mad_frame frame;
    mad_stream stream;
    mad_synth synth;
};

namespace {

// A header that starts with a sync pattern but has a field libmad refuses.
// libmad reports the reserved version value as lost synchronisation, so that
// case is told apart by the bytes at the refused header.
bool isRefusedHeader(const mad_stream& stream)
{
    switch (stream.error) {
    case MAD_ERROR_BADLAYER:
    case MAD_ERROR_BADBITRATE:
    case MAD_ERROR_BADSAMPLERATE:
    case MAD_ERROR_BADEMPHASIS:
        return true;
    case MAD_ERROR_LOSTSYNC: {
        const uint8_t* at = stream.this_frame;
        return at && at + 1 < stream.bufend && at[0] == 0xFF && (at[1] & 0xE0) == 0xE0 && (at[1] & 0x18) == 0x08;
    }
    default:
        return false;
    }
}

const uint8_t kEndGuard[Mp3Decoder::kEndGuardBytes] = {};

} // namespace

Mp3Decoder::Mp3Decoder()
{
    reset();
}

Mp3Decoder::~Mp3Decoder()
{
    finish();
}

void Mp3Decoder::reset()
{
    if (m_initialised)
        finish();
    if (!m_mad)
        m_mad = std::make_unique<Mad>();
    mad_stream_init(&m_mad->stream);
    // libmad allocates the layer III bit reservoir on first use without
    // clearing it, and a damaged stream can read reservoir bytes no frame
    // wrote: a cleared one keeps such output the same from run to run.
    // mad_stream_finish frees it.
    m_mad->stream.main_data = static_cast<unsigned char(*)[MAD_BUFFER_MDLEN]>(std::calloc(1, MAD_BUFFER_MDLEN));
    mad_frame_init(&m_mad->frame);
    mad_synth_init(&m_mad->synth);
    m_buffer.reset();
    m_bufferCapacity = 0;
    m_bufferLength = 0;
    m_state = State::NeedsInput;
    m_delivered = 0;
    m_count = 0;
    m_leftover = 0;
    m_initialised = true;
}

void Mp3Decoder::finish()
{
    if (!m_initialised)
        return;
    mad_frame_finish(&m_mad->frame);
    mad_stream_finish(&m_mad->stream);
    m_buffer.reset();
    m_bufferCapacity = 0;
    m_bufferLength = 0;
    m_initialised = false;
}

// Makes the buffer hold at least 'bytes', keeping its first 'keep' bytes.
bool Mp3Decoder::reserveBuffer(int32_t bytes, int32_t keep)
{
    if (bytes <= m_bufferCapacity)
        return true;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!grown)
        return false;
    if (keep > 0)
        std::memcpy(grown.get(), m_buffer.get(), size_t(keep));
    m_buffer = std::move(grown);
    m_bufferCapacity = bytes;
    return true;
}

int32_t Mp3Decoder::feed(int32_t length, const uint8_t* bytes)
{
    if (!m_initialised)
        return 0;
    // 1. Nothing to take: the kept bytes are dropped too.
    if (length < 1 || !bytes) {
        m_leftover = 0;
        return 0;
    }
    mad_stream& stream = m_mad->stream;
    if (m_leftover == 0) {
        // 2. Read the caller's input in place.
        mad_stream_buffer(&stream, bytes, size_t(length));
        m_bufferLength = 0;
    } else {
        // 3. Complete the cut frame: append after the kept bytes.
        if (length > INT32_MAX - m_bufferLength || !reserveBuffer(m_bufferLength + length, m_bufferLength))
            return 0;
        std::memcpy(m_buffer.get() + m_bufferLength, bytes, size_t(length));
        m_bufferLength += length;
        mad_stream_buffer(&stream, m_buffer.get(), size_t(m_bufferLength));
    }
    // 4.
    m_state = State::HasInput;
    m_leftover = 0;
    return length;
}

int32_t Mp3Decoder::feedEndOfStream()
{
    return feed(kEndGuardBytes, kEndGuard);
}

// libmad's header decode, except that a header refused for one of its
// fields is tried again one byte further on (libmad then searches for the
// next sync word from there), at most once per input byte.
bool Mp3Decoder::decodeHeaderResynchronising(mad_header& header)
{
    mad_stream& stream = m_mad->stream;
    const size_t attempts = std::max<size_t>(1, size_t(stream.bufend - stream.buffer));
    for (size_t attempt = 1;; ++attempt) {
        mad_header_init(&header);
        if (mad_header_decode(&header, &stream) == 0)
            return true;
        if (attempt >= attempts || !isRefusedHeader(stream))
            return false;
    }
}

// The input ends inside a frame: keep its bytes for the next feed().
Mp3DecodeStatus Mp3Decoder::keepCutFrame()
{
    mad_stream& stream = m_mad->stream;
    const uint8_t* from = stream.next_frame ? stream.next_frame : stream.bufend;
    m_leftover = int32_t(std::max<ptrdiff_t>(0, stream.bufend - from));
    if (m_leftover > 0) {
        const bool inBuffer = from >= m_buffer.get() && from < m_buffer.get() + m_bufferCapacity;
        if (inBuffer) {
            std::memmove(m_buffer.get(), from, size_t(m_leftover));
        } else {
            if (!reserveBuffer(m_leftover, 0)) {
                m_leftover = 0;
                return Mp3DecodeStatus::NoSamples;
            }
            std::memcpy(m_buffer.get(), from, size_t(m_leftover));
        }
    }
    m_bufferLength = m_leftover;
    mad_stream_buffer(&stream, nullptr, 0);
    m_state = State::NeedsInput;
    return Mp3DecodeStatus::NeedsInput;
}

void Mp3Decoder::convert(int16_t* out, int32_t first, int32_t frames) const
{
    const mad_pcm& pcm = m_mad->synth.pcm;
    const mad_fixed_t* left = pcm.samples[0] + first;
    if (pcm.channels == 1) {
        for (int32_t i = 0; i < frames; ++i)
            out[i] = toPcm16(int32_t(left[i]));
        return;
    }
    const mad_fixed_t* right = pcm.samples[1] + first;
    for (int32_t i = 0; i < frames; ++i) {
        out[2 * i] = toPcm16(int32_t(left[i]));
        out[2 * i + 1] = toPcm16(int32_t(right[i]));
    }
}

Mp3DecodeStatus Mp3Decoder::decode(int16_t* out, int32_t capacityBytes, int32_t& producedBytes, int32_t& sampleRate, int32_t& channels)
{
    // 1.
    producedBytes = 0;
    if (!m_initialised)
        return Mp3DecodeStatus::Error;
    if (m_state == State::NeedsInput)
        return Mp3DecodeStatus::NeedsInput;
    if (m_state != State::HasInput)
        return Mp3DecodeStatus::Error;
    capacityBytes = out ? std::max(capacityBytes, 0) : 0;
    const mad_pcm& pcm = m_mad->synth.pcm;

    if (m_delivered < m_count) {
        // 2. The rest of the last frame's PCM.
        const int32_t n = std::min(m_count - m_delivered, capacityBytes / (2 * int32_t(pcm.channels)));
        convert(out, m_delivered, n);
        m_delivered += n;
        producedBytes = n * 2 * int32_t(pcm.channels);
    } else {
        // 3. The next frame's header.
        mad_stream& stream = m_mad->stream;
        mad_header header;
        if (!decodeHeaderResynchronising(header)) {
            switch (stream.error) {
            case MAD_ERROR_LOSTSYNC:
                return Mp3DecodeStatus::LostSync;
            case MAD_ERROR_BUFPTR:
                m_state = State::NeedsInput;
                return Mp3DecodeStatus::NeedsInput;
            case MAD_ERROR_BUFLEN:
                return keepCutFrame();
            default:
                return Mp3DecodeStatus::Error;
            }
        }
        // 4. The header is already decoded, so the frame decode reads the
        // audio data only.
        sampleRate = int32_t(header.samplerate);
        channels = header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
        m_mad->frame.header = header;
        // 5. A recoverable error (a failed CRC, bad Huffman data) still
        // leaves a usable frame.
        if (mad_frame_decode(&m_mad->frame, &stream) != 0 && !MAD_RECOVERABLE(stream.error)) {
            if (capacityBytes > 0)
                std::memset(out, 0, size_t(capacityBytes));
        } else {
            mad_synth_frame(&m_mad->synth, &m_mad->frame);
            m_count = int32_t(pcm.length);
            m_delivered = 0;
            if (m_count == 0)
                return Mp3DecodeStatus::NoSamples;
            // 6.
            const int32_t n = std::min(m_count, capacityBytes / (2 * int32_t(pcm.channels)));
            convert(out, 0, n);
            m_delivered = n;
            producedBytes = n * 2 * int32_t(pcm.channels);
        }
    }
    // 7.
    if (m_delivered >= m_count)
        m_delivered = m_count = 0;
    return Mp3DecodeStatus::Decoded;
}

void Mp3Decoder::rebase(const uint8_t* oldBlock, int32_t oldLength, const uint8_t* newBlock)
{
    if (!m_initialised || !usesBuffer(oldBlock, oldLength))
        return;
    mad_stream& stream = m_mad->stream;
    auto moved = [&](const unsigned char* p) { return p ? newBlock + (p - oldBlock) : p; };
    stream.buffer = moved(stream.buffer);
    stream.bufend = moved(stream.bufend);
    stream.this_frame = moved(stream.this_frame);
    stream.next_frame = moved(stream.next_frame);
    stream.ptr.byte = moved(stream.ptr.byte);
}

bool Mp3Decoder::usesBuffer(const uint8_t* block, int32_t length) const
{
    if (!m_initialised || !block || length < 0)
        return false;
    const auto start = reinterpret_cast<uintptr_t>(m_mad->stream.buffer);
    const auto end = reinterpret_cast<uintptr_t>(m_mad->stream.bufend);
    const auto from = reinterpret_cast<uintptr_t>(block);
    return start && start >= from && end <= from + uintptr_t(length);
}

Mp3FixedPcm Mp3Decoder::fixedPcm() const
{
    Mp3FixedPcm out;
    if (!m_initialised)
        return out;
    const mad_pcm& pcm = m_mad->synth.pcm;
    static_assert(sizeof(mad_fixed_t) == sizeof(int32_t));
    out.sampleRate = int32_t(pcm.samplerate);
    out.channels = int32_t(pcm.channels);
    out.length = int32_t(pcm.length);
    out.samples[0] = reinterpret_cast<const int32_t*>(pcm.samples[0]);
    out.samples[1] = reinterpret_cast<const int32_t*>(pcm.samples[1]);
    return out;
}

} // namespace media
