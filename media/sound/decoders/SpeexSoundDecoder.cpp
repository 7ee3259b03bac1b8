/*
 * Feeds blocks of Speex bytes into one bit buffer and hands out the decoded samples in the amounts
 * asked for. The unread part of the last frame stays in m_samples for the next decode(), and
 * reset() only lets a new block in, so codec state and leftover bits carry over from block to
 * block.
 */
#include "media/sound/decoders/SpeexSoundDecoder.h"

#include "media/sound/SoundDef.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>

namespace media {

SpeexSoundDecoder::SpeexSoundDecoder()
{
    m_state = speex_decoder_init(&speex_wb_mode);
    int enhance = 1;
    if (m_state)
        speex_decoder_ctl(m_state, SPEEX_SET_ENH, &enhance);
    // Done even without a codec state, because the destructor destroys the bits in either case.
    speex_bits_init(&m_bits);
}

SpeexSoundDecoder::~SpeexSoundDecoder()
{
    speex_bits_destroy(&m_bits);
    if (m_state)
        speex_decoder_destroy(m_state);
}

int32_t SpeexSoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    if (!m_state)
        return 0;
    if (!m_blockTaken && m_def && m_data && m_def->dataLength > 0) {
        speex_bits_read_whole_bytes(&m_bits, reinterpret_cast<const char*>(m_data), m_def->dataLength);
        m_blockTaken = true;
    }
    int32_t delivered = 0;
    while (delivered < frames) {
        if (m_position >= kFrameSamples) {
            if (speex_bits_remaining(&m_bits) < kMinFrameBits)
                break;
            // A failed frame leaves m_position at the end of the buffer, so none of its samples
            // are delivered.
            if (speex_decode_int(m_state, &m_bits, m_samples) != 0)
                break;
            m_position = 0;
        }
        // From an empty buffer, a request for 500 samples takes 320 and then 180, leaving 140 for
        // the next call.
        const int32_t n = std::min(frames - delivered, kFrameSamples - m_position);
        if (out)
            std::memcpy(out + delivered, m_samples + m_position, sizeof(int16_t) * size_t(n));
        m_position += n;
        delivered += n;
    }
    if (speex_bits_remaining(&m_bits) > kMaxHeldBits)
        speex_bits_reset(&m_bits);
    return delivered;
}

int32_t SpeexSoundDecoder::decodeOrConceal(int16_t* out, int32_t frames)
{
    if (!m_state || frames <= 0)
        return 0;
    // Null bits tell libspeex that the frame was lost, and it extrapolates one from its state.
    speex_decode_int(m_state, nullptr, m_samples);
    const int32_t n = std::min(frames, kFrameSamples);
    if (out)
        std::memcpy(out, m_samples, sizeof(int16_t) * size_t(n));
    // The rest of the concealed frame is dropped; the next decode() starts with a new frame.
    m_position = kFrameSamples;
    return n;
}

int32_t SpeexSoundDecoder::activity() const
{
    int value = 100;
    if (m_state)
        speex_decoder_ctl(m_state, SPEEX_GET_ACTIVITY, &value);
    return value;
}

} // namespace media
