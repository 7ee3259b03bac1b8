#pragma once
// The composite movies' geometry: a 320 x 240 Stage3D placed at (60, 40)
// on a 550 x 400 stage of its own colour, cleared to another colour, and a
// 2-D display list over both, partly over the Stage3D and partly over the
// stage around it.

#include <cstdint>

namespace coreplayer::test {

inline constexpr int kCompositeStageWidth = 550;
inline constexpr int kCompositeStageHeight = 400;
inline constexpr uint32_t kCompositeStageColour = 0x4A6B2C;
inline constexpr uint32_t kCompositeClearColour = 0x283C9E;
inline constexpr int kCompositeLeft = 60;
inline constexpr int kCompositeTop = 40;
inline constexpr int kCompositeWidth = 320;
inline constexpr int kCompositeHeight = 240;

// A pixel of the Stage3D that no shape of the list covers, and one of the
// stage around it that none covers either.
inline constexpr int kCompositeBareX = 340, kCompositeBareY = 60;
inline constexpr int kCompositeBandX = 500, kCompositeBandY = 20;

} // namespace coreplayer::test
