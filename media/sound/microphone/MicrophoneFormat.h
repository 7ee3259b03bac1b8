#pragma once
// The format bytes a microphone produces and what they mean for capture:
// the layout of an audio tag's first byte (codec in bits 7-4, rate index
// in bits 3-2, 16-bit in bit 1, stereo in bit 0). Capture is always 16-bit
// mono.
//
//   codec        rate (kHz)   byte   sample rate   samples per frame
//   nellymoser   5            0x62   5512          256
//   nellymoser   8            0x52   8000          256
//   nellymoser   11           0x66   11025         512
//   nellymoser   16           0x42   16000         768
//   nellymoser   22           0x6A   22050         1024
//   nellymoser   44           0x6E   44100         2048
//   speex        16           0xB2   16000         320 × frames per packet (160 × at 8 kHz)
//   pcma         8            0x72   8000          80 × frames per packet
//   pcmu         8            0x82   8000          80 × frames per packet

#include <cstdint>
#include <string_view>

namespace media {

enum class MicrophoneCodec : uint8_t { Nellymoser, Speex, Pcma, Pcmu };

struct MicrophoneFormat {
    static constexpr uint8_t kSpeex = 0xB2;
    static constexpr uint8_t kAlaw = 0x72;
    static constexpr uint8_t kUlaw = 0x82;
    static constexpr uint8_t kNellymoser11k = 0x66;
    static constexpr uint8_t kNellymoser8k = 0x52;

    // The rate a script asks for mapped onto 5, 8, 11, 16, 22 or 44.
    static int32_t mapRate(int32_t kHz);
    // The Nellymoser byte of a mapped rate.
    static uint8_t nellymoserByte(int32_t kHz);
    // The byte of 'codec' at the mapped rate.
    static uint8_t formatByte(MicrophoneCodec codec, int32_t kHz);
    static uint32_t codecOf(uint8_t formatByte) { return formatByte >> 4; }
    // The sample rate capture runs at.
    static int32_t sampleRate(uint8_t formatByte);
    // Samples per capture frame; 'rateKHz' chooses Speex's band.
    static int32_t frameSamples(uint8_t formatByte, int32_t framesPerPacket, int32_t rateKHz);
    // The rate (kHz) a successful open reports for the byte; 'rateKHz' is
    // the rate asked before.
    static int32_t openedRate(uint8_t formatByte, int32_t rateKHz);

    // "nellymoser", "speex", "pcma" or "pcmu", letters compared without
    // ASCII case; false for anything else.
    static bool parseCodec(std::string_view name, MicrophoneCodec& codec);
    static const char* codecName(MicrophoneCodec codec);
};

} // namespace media
