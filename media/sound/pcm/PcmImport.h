#pragma once
// Raw samples a script hands to a Sound, converted to 44100 Hz 16-bit
// stereo, and decoded frames widened to the float stereo script code reads
// back. VM-free: the script layer supplies the samples through PcmFrameSource.
//
// The converter is a 32-tap windowed-sinc filter with 4 or 64 fractional
// phases (or none for 44100 Hz input, which comes out delayed by 31 frames,
// the filter's length). Input frames go into a ring of 32 pairs; a phase
// accumulator steps by the input rate and gives up one input frame per
// 44100 of it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// The modified Bessel function of the first kind, order 0: the series
// sum of ((z/2)^j / j!)^2 until a term is at most 1e-21 of the sum.
double besselI0(double z);

struct PcmSincTable {
    // 0 (no table in use), 4 or 64.
    int32_t phases = 0;
    // (phases + 1) rows of kTaps coefficients, the last a copy of the
    // first; one row when phases is 0. Each row sums to 1.
    std::vector<float> rows;
    static constexpr int32_t kTaps = 32;
    const float* row(int32_t k) const { return rows.data() + size_t(k) * kTaps; }
};

// The table for input at 'sampleRate' (not exactly 44100).
PcmSincTable makePcmSincTable(double sampleRate);

// Output frames for 'samples' input frames at 'sampleRate': floor(samples ×
// 44100 / sampleRate).
int64_t pcmOutputFrames(uint32_t samples, double sampleRate);

// The bytes 'samples' frames take: samples × channels × bytes per sample,
// in 64 bits (it may pass 32 bits for counts the size limit accepts).
inline uint64_t pcmInputBytes(uint32_t samples, bool stereo, bool isFloat)
{
    return uint64_t(samples) * (stereo ? 2u : 1u) * (isFloat ? 4u : 2u);
}

// Whether 'outFrames' output frames are within the per-call limit: below
// 1800 seconds once long inputs are refused, else below 2^29 − 1 bytes of
// output; in both cases the byte count fits 32 bits.
bool pcmOutputWithinLimit(int64_t outFrames, bool refuseLongInput);

// The process-wide long-input rule: once content of version 21 or above has
// imported samples, every later import is held to 1800 seconds. Notes the
// caller's version and answers whether this call is held to that limit.
bool notePcmImportCaller(int32_t contentVersion);

class PcmFrameSource {
public:
    virtual ~PcmFrameSource() = default;
    // The next input frame, in the scale of 16-bit samples; false when the
    // input has ended.
    virtual bool next(float& left, float& right) = 0;
};

// Fills 'out' (outFrames interleaved stereo frames) from 'in' at
// 'sampleRate'. Frames left over when the input ends are zero.
void resamplePcm(PcmFrameSource& in, double sampleRate, int16_t* out, int64_t outFrames);

// Frame 'i' of a decoder's output buffer in 'format' (SoundFormat.h), as
// 16-bit left and right: 8-bit samples are byte × 256 − 32768, mono ones
// are doubled.
void decodedFrameAsStereo(const void* buffer, int32_t i, uint32_t format, int16_t& left, int16_t& right);

} // namespace media
