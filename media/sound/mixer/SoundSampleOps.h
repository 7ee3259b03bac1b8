#pragma once
// The mixer's sample kernels, on chunks in a format word's layout (bits
// 0-3: stereo, 16-bit, rate; 8-bit samples unsigned with silence at 128).

#include "media/sound/SoundEnvelope.h"
#include "media/sound/SoundXform.h"

#include <cstdint>

namespace media {

// Converts 'frames' frames of 'data' in place from format 'from' to 'to':
// the rate by halving (averaging stereo pairs, keeping every other mono
// sample) or doubling (each new frame the average of its neighbours, the
// first with 'prevFrame', the last frame of the previous chunk), then the
// sample size, then the channels. 'prevFrame' (4 bytes, in 'from') becomes
// this chunk's last frame; on a first chunk ('havePrevFrame' false) the
// chunk's first frame stands in for it. 'data' holds room for the result.
// Answers the frames at the output rate.
int32_t convertChunk(uint8_t* data, int32_t frames, uint32_t from, uint32_t to, uint8_t prevFrame[4], bool& havePrevFrame);

// Scales the chunk of 'frames44' 44k frames (in 'format', at its own rate)
// that starts at 'position44' of the sound by the envelope's levels,
// interpolated between its points. Points closer than one frame at the
// chunk's rate make a step to the later point's levels.
void applyEnvelope(uint32_t format, uint8_t* data, int32_t frames44, int32_t position44, const SoundEnvelope& envelope);

// 16-bit chunks: the transform's volume and channel mixes, saturated.
void applyXform(uint32_t format, int16_t* data, int32_t frames, const SoundXform& xform);
bool isIdentity(const SoundXform& xform);

// 16-bit chunks: max − min of each channel (the right equals the left for mono).
void measurePeaks(uint32_t format, const int16_t* data, int32_t frames, int32_t& left, int32_t& right);

// Sums 'count' chunks of 'samples' samples each into 'out', saturated (no
// chunk: silence). 'accumulator' holds kSumBlock values.
constexpr int32_t kSumBlock = 1024;
void sumChunks(uint32_t format, uint8_t* out, int32_t samples, const uint8_t* const* chunks, int32_t count, int32_t* accumulator);

// Silence in 'format' for 'frames' frames.
void fillSilence(uint32_t format, uint8_t* data, int32_t frames);

} // namespace media
