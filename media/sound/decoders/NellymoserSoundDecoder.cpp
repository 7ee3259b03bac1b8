/*
 * Decodes fixed-size packets into m_buffer and hands the samples out in whatever pieces the caller
 * asks for. m_offset is the next packet in the data and m_position the next sample in the buffer,
 * so a call can stop inside a packet and the following one resumes there.
 */
#include "media/sound/decoders/NellymoserSoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/sound/speech/SpeechCodec.h"

#include <algorithm>
#include <cstring>

namespace media {

NellymoserSoundDecoder::NellymoserSoundDecoder()
{
    if (SpeechCodec::createDecoder(&m_codec) != SpeechCodec::kOk)
        m_codec = nullptr;
}

NellymoserSoundDecoder::~NellymoserSoundDecoder()
{
    if (m_codec)
        SpeechCodec::destroyDecoder(&m_codec);
}

void NellymoserSoundDecoder::reset(const SoundDef*, int32_t)
{
    m_offset = 0;
    // A position at the end marks the buffer as used up, which makes the first decode() read a
    // packet.
    m_position = kSamples;
    if (m_codec)
        SpeechCodec::destroyDecoder(&m_codec);
    if (SpeechCodec::createDecoder(&m_codec) != SpeechCodec::kOk)
        m_codec = nullptr;
}

int32_t NellymoserSoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    if (!m_codec || !m_def || !m_data)
        return 0;
    const int32_t length = m_def->dataLength;
    int32_t delivered = 0;
    while (delivered < frames) {
        if (m_position >= kSamples) {
            // An incomplete packet at the end is not decoded, and the call answers fewer frames
            // than asked.
            if (length - m_offset < SpeechCodec::kPacketBytes)
                break;
            // Whole packets are skipped undecoded while more than one packet's samples remain; the
            // last stretch is decoded, so the buffer holds what follows the skip.
            if (!out && frames - delivered > kSamples) {
                m_offset += SpeechCodec::kPacketBytes;
                delivered += kSamples;
                continue;
            }
            std::memset(m_buffer, 0, sizeof m_buffer);
            SpeechPacket packet;
            packet.samples = m_buffer;
            packet.data = const_cast<uint8_t*>(m_data + m_offset);
            packet.dataLength = SpeechCodec::kPacketBytes;
            SpeechCodec::decode(m_codec, &packet);
            m_offset += SpeechCodec::kPacketBytes;
            m_position = 0;
        }
        const int32_t n = std::min(frames - delivered, kSamples - m_position);
        if (out)
            std::memcpy(out + delivered, m_buffer + m_position, sizeof(int16_t) * size_t(n));
        m_position += n;
        delivered += n;
    }
    return delivered;
}

} // namespace media
