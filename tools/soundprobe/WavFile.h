#pragma once
// A 16-bit PCM WAV file ("RIFF", "fmt " of 16 bytes, "data").

#include <cstdint>
#include <string>
#include <vector>

namespace media::soundprobe {

// Writes the whole file or nothing; false with the reason when it cannot.
[[nodiscard]] bool writeWav16(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate, int32_t channels,
                              std::string& reason);

} // namespace media::soundprobe
