#pragma once
// Codes of the tags the synthetic movies write.

#include <cstdint>

namespace coreplayer::movie_tags {

constexpr int32_t kEnd = 0;
constexpr int32_t kShowFrame = 1;
constexpr int32_t kDefineShape = 2;
constexpr int32_t kDefineSound = 14;
constexpr int32_t kStartSound = 15;
constexpr int32_t kSoundStreamHead = 18;
constexpr int32_t kSoundStreamBlock = 19;
constexpr int32_t kDefineBitsJpeg2 = 21;
constexpr int32_t kPlaceObject2 = 26;
constexpr int32_t kFileAttributes = 69;
constexpr int32_t kBitmapShape = 85;
constexpr int32_t kDefineBitsJpeg4 = 90;
constexpr int32_t kDefineSoundWithFlags = 1022;

// Twelve frames per second in 8.8 fixed point.
constexpr uint32_t kTwelveFramesPerSecond = 0x0C00;

} // namespace coreplayer::movie_tags
