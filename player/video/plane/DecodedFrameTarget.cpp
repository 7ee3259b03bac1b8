/*
 * Derives a decoded frame's YUV to RGB matrix and luma offset from the luma weights of its matrix
 * code and its range.
 */
#include "player/video/plane/DecodedFrameTarget.h"

#include "media/video/codecs/yuv/YuvMatrixWeights.h"

namespace coreplayer {

DecodedFrameColour DecodedFrameColour::forMatrix(int32_t matrixCode, bool fullRange)
{
    const media::video::LumaWeights w = media::video::lumaWeightsFor(matrixCode);
    const double y = fullRange ? 1.0 : media::video::kVideoRangeLumaScale;
    const double c = fullRange ? 1.0 : media::video::kVideoRangeChromaScale;
    const double kg = 1 - w.kr - w.kb;
    const double redV = c * (2 - 2 * w.kr);
    const double blueU = c * (2 - 2 * w.kb);
    DecodedFrameColour out;
    // Green comes from solving Y = kr R + kg G + kb B for G, hence the division by kg.
    const double m[9] = { y, 0, redV, y, -w.kb * blueU / kg, -w.kr * redV / kg, y, blueU, 0 };
    for (int i = 0; i < 9; ++i)
        out.matrix[i] = float(m[i]);
    out.lumaOffset = fullRange ? 0.0f : 16.0f;
    return out;
}

} // namespace coreplayer
