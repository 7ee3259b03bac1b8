#pragma once
// The sRGB transfer curve both ways, on channel values from 0 to 1, and
// on bytes as the gradient ramps convert stop colours (truncated).

#include <cmath>
#include <cstdint>

namespace render {

inline double srgbToLinearLight(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
inline double linearLightToSrgb(double x) { return x <= 0.003130805 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055; }

inline int32_t srgbByteToLinearLight(int32_t byte) { return int32_t(255.0 * srgbToLinearLight(byte / 255.0)); }
inline int32_t linearLightByteToSrgb(int32_t byte) { return int32_t(255.0 * linearLightToSrgb(byte / 255.0)); }

} // namespace render
