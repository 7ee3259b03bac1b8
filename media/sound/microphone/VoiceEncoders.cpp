#include "media/sound/microphone/VoiceEncoders.h"

#include "media/sound/g711/G711.h"
#include "media/sound/speech/SpeechCodec.h"

#include <speex/speex.h>
#include <speex/speex_preprocess.h>

#include <cstring>

namespace media {

bool encodeNellymoserPacket(SpeechCodecHandle* encoder, const int16_t* frame, int32_t samples, uint8_t formatByte,
                            VoicePacket& packet)
{
    if (samples <= 0 || samples % SpeechCodec::kPacketSamples != 0)
        return false;
    const int32_t blocks = samples / SpeechCodec::kPacketSamples;
    packet.buffer.assign(1 + size_t(blocks) * SpeechCodec::kPacketBytes, 0);
    packet.buffer[0] = formatByte;
    int16_t block[SpeechCodec::kPacketSamples];
    for (int32_t b = 0; b < blocks; ++b) {
        std::memcpy(block, frame + b * SpeechCodec::kPacketSamples, sizeof block);
        SpeechPacket out;
        out.samples = block;
        out.sampleCount = SpeechCodec::kPacketSamples;
        out.data = packet.buffer.data() + 1 + b * SpeechCodec::kPacketBytes;
        out.dataLength = SpeechCodec::kPacketBytes;
        if (SpeechCodec::encode(encoder, &out) != SpeechCodec::kOk) {
            packet.buffer.clear();
            packet.dataSize = 0;
            return false;
        }
    }
    packet.dataSize = uint32_t(packet.buffer.size());
    return true;
}

void encodeG711Packet(bool alaw, const int16_t* frame, int32_t samples, uint8_t formatByte, VoicePacket& packet)
{
    packet.buffer.resize(1 + size_t(samples));
    packet.buffer[0] = formatByte;
    for (int32_t i = 0; i < samples; ++i)
        packet.buffer[1 + i] = alaw ? g711LinearToAlaw(frame[i]) : g711LinearToUlaw(frame[i]);
    packet.dataSize = uint32_t(packet.buffer.size());
}

SpeexVoiceEncoder::SpeexVoiceEncoder()
{
    auto* bits = new SpeexBits;
    speex_bits_init(bits);
    m_bits = bits;
}

SpeexVoiceEncoder::~SpeexVoiceEncoder()
{
    destroy();
    auto* bits = static_cast<SpeexBits*>(m_bits);
    speex_bits_destroy(bits);
    delete bits;
}

void SpeexVoiceEncoder::destroy()
{
    if (m_encoder) {
        speex_encoder_destroy(m_encoder);
        m_encoder = nullptr;
    }
    if (m_preprocessor) {
        speex_preprocess_state_destroy(m_preprocessor);
        m_preprocessor = nullptr;
    }
    m_frameSize = 0;
    m_samplingRate = 0;
}

void SpeexVoiceEncoder::configure(int32_t rateKHz, int32_t quality, int32_t vad, int32_t noiseSuppression)
{
    if (m_encoder && m_samplingRate != rateKHz * 1000)
        destroy();
    if (!m_encoder) {
        m_encoder = speex_encoder_init(rateKHz == 8 ? &speex_nb_mode : &speex_wb_mode);
        if (!m_encoder)
            return;
        spx_int32_t frameSize = 0;
        spx_int32_t rate = 0;
        speex_encoder_ctl(m_encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
        speex_encoder_ctl(m_encoder, SPEEX_GET_SAMPLING_RATE, &rate);
        m_frameSize = frameSize;
        m_samplingRate = rate;
        m_preprocessor = speex_preprocess_state_init(m_frameSize, m_samplingRate);
        if (m_preprocessor) {
            spx_int32_t on = 1;
            speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DENOISE, &on);
            speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_DEREVERB, &on);
        }
    }
    // The frame size and rate above follow the mode alone; quality and
    // voice detection are set here, for a new encoder and on every call.
    spx_int32_t q = quality;
    speex_encoder_ctl(m_encoder, SPEEX_SET_QUALITY, &q);
    spx_int32_t v = vad;
    speex_encoder_ctl(m_encoder, SPEEX_SET_VAD, &v);
    if (m_preprocessor) {
        spx_int32_t level = noiseSuppression;
        speex_preprocess_ctl(m_preprocessor, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &level);
    }
}

void SpeexVoiceEncoder::encode(int16_t* frame, int32_t framesPerPacket, int32_t noiseSuppression,
                               const int16_t* comfortNoise, uint8_t formatByte, VoicePacket& packet)
{
    auto* bits = static_cast<SpeexBits*>(m_bits);
    packet.buffer.assign(1, formatByte);
    packet.dataSize = 1;
    if (!m_encoder || m_frameSize <= 0 || m_frameSize > kComfortNoiseSamples)
        return;
    speex_bits_reset(bits);
    int16_t* at = frame;
    for (int32_t f = 0; f < framesPerPacket; ++f, at += m_frameSize) {
        if (noiseSuppression < 0 && m_preprocessor)
            speex_preprocess_run(m_preprocessor, at);
        float energy = 0;
        for (int32_t i = 0; i < m_frameSize; ++i)
            energy += float(at[i]) * float(at[i]);
        energy /= float(m_frameSize);
        const int16_t* coded = energy < kSilentEnergy ? comfortNoise : at;
        // The encoder takes a writable frame.
        int16_t copy[kComfortNoiseSamples];
        std::memcpy(copy, coded, size_t(m_frameSize) * sizeof(int16_t));
        speex_encode_int(m_encoder, copy, bits);
    }
    const int32_t bytes = speex_bits_nbytes(bits);
    packet.buffer.resize(1 + size_t(bytes));
    speex_bits_write(bits, reinterpret_cast<char*>(packet.buffer.data() + 1), bytes);
    packet.dataSize = uint32_t(packet.buffer.size());
}

} // namespace media
