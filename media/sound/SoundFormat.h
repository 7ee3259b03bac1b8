#pragma once
// The sound format word every part of the sound engine describes data with;
// its low byte is the format byte of the sound records in movies.
//
//   bit 0      1 = stereo, 0 = mono
//   bit 1      1 = 16-bit signed samples (native order), 0 = 8-bit unsigned
//              (silence 128)
//   bits 2-3   rate index: 5512, 11025, 22050, 44100 Hz
//   bits 4-15  the codec (SoundCodec)
//
// Positions inside the engine count 44k frames: a count of frames at the
// format's own rate, shifted left by rateShift(), is the same duration at
// 44100 Hz.

#include <cstdint>

namespace media {

enum class SoundCodec : uint32_t {
    Pcm = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    G711ALaw = 7,
    G711MuLaw = 8,
    Aac = 10,
    Speex = 11,
    // Samples a script Sound produces (format word 256).
    ScriptSound = 16,
};

struct SoundFormat {
    static constexpr uint32_t kStereo = 0x1;
    static constexpr uint32_t k16Bit = 0x2;
    static constexpr uint32_t kRateMask = 0xC;
    static constexpr int32_t kRateShiftBits = 2;
    static constexpr int32_t kCodecShift = 4;
    static constexpr uint32_t kCodecMask = 0xFFF0;

    static constexpr bool isStereo(uint32_t format) { return format & kStereo; }
    static constexpr bool is16Bit(uint32_t format) { return format & k16Bit; }
    static constexpr int32_t channels(uint32_t format) { return isStereo(format) ? 2 : 1; }
    static constexpr int32_t rateIndex(uint32_t format) { return int32_t((format & kRateMask) >> kRateShiftBits); }
    static constexpr SoundCodec codec(uint32_t format) { return SoundCodec((format & kCodecMask) >> kCodecShift); }

    // Bytes per frame: (stereo + 1) × (16-bit + 1).
    static constexpr int32_t frameSize(uint32_t format) { return channels(format) * (is16Bit(format) ? 2 : 1); }
    // 3, 2, 1, 0 for rate index 0 to 3.
    static constexpr int32_t rateShift(uint32_t format) { return 3 - rateIndex(format); }
    // 5512, 11025, 22050 or 44100.
    static constexpr int32_t sampleRate(uint32_t format) { return 44100 >> rateShift(format); }
    // A count of frames at the format's rate, in 44k frames.
    static constexpr int64_t to44kFrames(uint32_t format, int64_t frames) { return frames << rateShift(format); }

    static constexpr uint32_t make(SoundCodec codec, int32_t rateIndex, bool is16Bit, bool stereo)
    {
        return uint32_t(codec) << kCodecShift | uint32_t(rateIndex & 3) << kRateShiftBits | (is16Bit ? k16Bit : 0) | (stereo ? kStereo : 0);
    }
};

} // namespace media
