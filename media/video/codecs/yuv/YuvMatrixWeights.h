#pragma once
// The luma weights of each matrix code a video stream may name (1: HD,
// 2: SMPTE 240M, 3: FCC, anything else: SD) and the scales that stretch
// video range (luma 16-235, chroma 16-240) to full range.

#include <cstdint>

namespace media::video {

struct LumaWeights {
    double kr;
    double kb;
};

inline LumaWeights lumaWeightsFor(int32_t matrixCode)
{
    switch (matrixCode) {
    case 1: return { 0.2126, 0.0722 };
    case 2: return { 0.212, 0.087 };
    case 3: return { 0.3, 0.11 };
    default: return { 0.299, 0.114 };
    }
}

constexpr double kVideoRangeLumaScale = 1.1643835616438356;   // 255 / 219
constexpr double kVideoRangeChromaScale = 1.1383928571428572; // 255 / 224

}
