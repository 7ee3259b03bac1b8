#pragma once
// The voice encoders of a microphone. Every packet starts with its format
// byte, then:
// - Nellymoser: one 64-byte block of the speech codec per 256 samples;
// - G.711: one A-law or mu-law byte per sample;
// - Speex: libspeex's bit stream of the packet's frames (narrowband at
//   8 kHz, wideband at 16 kHz), each frame first through libspeexdsp's
//   preprocessor (denoise, voice activity) while noise suppression is on,
//   and a frame of near-digital silence (energy below 3) replaced by
//   comfort noise so the encoder never codes zeros.

#include "media/sound/microphone/VoicePacket.h"

#include <cstdint>

struct SpeexPreprocessState_;

namespace media {

struct SpeechCodecHandle;

// 'samples' a multiple of 256; false (nothing written) when the encoder
// refuses a block.
bool encodeNellymoserPacket(SpeechCodecHandle* encoder, const int16_t* frame, int32_t samples, uint8_t formatByte,
                            VoicePacket& packet);
void encodeG711Packet(bool alaw, const int16_t* frame, int32_t samples, uint8_t formatByte, VoicePacket& packet);

class SpeexVoiceEncoder {
public:
    static constexpr int32_t kComfortNoiseSamples = 320;
    static constexpr float kSilentEnergy = 3.0f;

    SpeexVoiceEncoder();
    ~SpeexVoiceEncoder();
    SpeexVoiceEncoder(const SpeexVoiceEncoder&) = delete;
    SpeexVoiceEncoder& operator=(const SpeexVoiceEncoder&) = delete;

    // Remakes the encoder and preprocessor when the rate changed (or none
    // exists), then applies the quality (0-10), the voice-activity switch
    // and the preprocessor's noise suppression (dB, at most 0).
    void configure(int32_t rateKHz, int32_t quality, int32_t vad, int32_t noiseSuppression);
    // Codes 'framesPerPacket' frames of frameSize() samples from 'frame'
    // (changed in place by the preprocessor) into one packet.
    // 'noiseSuppression' below 0 runs the preprocessor.
    void encode(int16_t* frame, int32_t framesPerPacket, int32_t noiseSuppression, const int16_t* comfortNoise,
                uint8_t formatByte, VoicePacket& packet);
    bool ready() const { return m_encoder != nullptr; }
    int32_t frameSize() const { return m_frameSize; }
    int32_t samplingRate() const { return m_samplingRate; }

private:
    void destroy();

    void* m_encoder = nullptr;
    SpeexPreprocessState_* m_preprocessor = nullptr;
    void* m_bits = nullptr;
    int32_t m_frameSize = 0;
    int32_t m_samplingRate = 0;
};

} // namespace media
