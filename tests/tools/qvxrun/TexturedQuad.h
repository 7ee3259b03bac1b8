#pragma once
// The picture of the textured-quad movies: 256 x 256 opaque pixels, each
// unlike its neighbours, at the stage's top-left corner over the clear
// colour of the flat-triangle movies.

#include <cstdint>

namespace coreplayer::test {

inline constexpr int kQuadSide = 256;

inline uint32_t quadPixel(int x, int y)
{
    return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x * 7 + y * 13) & 0xFF);
}

} // namespace coreplayer::test
