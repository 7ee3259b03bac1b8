#pragma once
// The audio format words a stream's decoding stages share: the low four
// bits of an audio tag's flags byte (bits 2-3 the rate code 0, 4, 8, 12 for
// 5512, 11025, 22050 and 44100 Hz, bit 1 two bytes a sample, bit 0 two
// channels), and the most frames one compressed packet decodes to.

#include <cstdint>

namespace media::stream {

class MediaSample;

// Sound format codes, shifted left by four.
constexpr uint32_t kSoundPcm = 0;
constexpr uint32_t kSoundAdpcm = 16;
constexpr uint32_t kSoundMp3 = 32;
constexpr uint32_t kSoundPcmLittleEndian = 48;
constexpr uint32_t kSoundNellymoser16k = 64;
constexpr uint32_t kSoundNellymoser8k = 80;
constexpr uint32_t kSoundNellymoser = 96;
constexpr uint32_t kSoundG711ALaw = 112;
constexpr uint32_t kSoundG711MuLaw = 128;
constexpr uint32_t kSoundAac = 160;
constexpr uint32_t kSoundSpeex = 176;

struct AudioOutputShape {
    uint32_t rate = 0;
    uint8_t channels = 0;
    uint8_t bytesPerSample = 0;

    bool operator==(const AudioOutputShape&) const = default;
};

uint32_t formatFlagsFor(uint32_t rate, uint32_t channels, uint32_t bytesPerSample);
AudioOutputShape formatFromFlags(uint32_t flags);
// -1 when the packet's output cannot be told from its size (MP3, AAC).
int32_t framesPerPacket(uint32_t code, const MediaSample* sample, const AudioOutputShape& output);
// The codes decoded a whole packet at a time into the component's own buffer.
bool isBlockCodec(uint32_t code);

}
