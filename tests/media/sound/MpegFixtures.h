#pragma once
// MPEG audio fixtures made at test time by the system's encoders (lame,
// twolame, and the test layer I writer), and the float output of the
// outside decoders (mpg123, ffmpeg) they are compared with.

#include "tests/player/loading/Mp3Fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace media::test {

using Bytes = std::vector<uint8_t>;

// A scratch file name unique to this process and 'what'.
std::string scratchPath(const std::string& what);
Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);

// Two tones (one per channel when stereo) from sox at 'rate', 'seconds'
// long, as a 16-bit WAV file at 'path'.
void writeToneWav(const std::string& path, int32_t rate, int32_t channels, double seconds);

// The encoded file, or empty when the encoder failed. 'options' are the
// encoder's own; lame is always asked for no info frame (-t), so every
// frame it writes carries audio that every decoder outputs.
Bytes lameEncode(int32_t rate, int32_t channels, const std::string& options);
Bytes twolameEncode(int32_t rate, int32_t channels, const std::string& options);

// Interleaved floats at 1.0 full scale, every frame decoded (no gapless
// trimming).
std::vector<float> mpg123Floats(const Bytes& mp3);
std::vector<float> ffmpegFloats(const Bytes& mp3);

} // namespace media::test
