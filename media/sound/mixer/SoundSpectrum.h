#pragma once
// The waveform or spectrum of the sound just mixed, as SoundMixer's
// computeSpectrum hands it to script code: 256 values for the left channel,
// then 256 for the right, from the mixer's snapshot of its last 16-bit mix
// (512 frames a channel).
//
// The snapshot is copied without the sound lock: the audio thread may
// rewrite it meanwhile, so a copy can mix two consecutive buffers.

#include <cstdint>
#include <functional>

namespace media {

class SoundMix;

constexpr int32_t kSpectrumValues = 512;
constexpr int32_t kSpectrumFftSize = 2048;

// The snapshot as 1024 floats: 512 left samples, then 512 right, × 2^-15.
void copySpectrumSnapshot(const SoundMix& mix, float out[1024]);
// The sample (or bin) that output value l (0-255) reads for a stretch
// factor (0 or more): 2l for 0, l for 1 and 2, l / (factor − 1) from 3.
int32_t spectrumIndex(int32_t l, int32_t stretchFactor);
// The 512 output values from a snapshot: the samples themselves, or with
// 'fft' ln|Re X[idx]| × 0.25 (0 unless positive) of the 2048-point
// transform of each zero-padded channel.
void computeSpectrumValues(const float snapshot[1024], bool fft, int32_t stretchFactor, float out[kSpectrumValues]);
// In place over 2048 complex values (re, im interleaved): the radix-2
// decimation-in-time transform with the positive exponent, twiddles by
// the trigonometric recurrence, butterflies in double stored as float.
void spectrumFft(float* data);
// The first owner of the last mix (its security context tag) other than
// 'callerTag' for which 'mayAccess' answers false; 0 when none.
int32_t firstRefusedSpectrumOwner(const SoundMix& mix, int32_t callerTag, const std::function<bool(int32_t)>& mayAccess);

} // namespace media
