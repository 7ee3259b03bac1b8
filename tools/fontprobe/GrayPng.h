#pragma once
// Writes 8-bit gray (1 channel) or RGB (3 channels) pixels as a PNG file:
// one IDAT, filter 0 on every row.

#include <cstdint>
#include <string>

namespace fontprobe {

bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              int32_t pitch);

} // namespace fontprobe
