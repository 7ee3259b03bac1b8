/*
 * Turns an 8x8 block into quantised levels and rebuilds its pixels from those levels, not from the
 * input, so the encoder works on with the picture the decoder will have. Both functions transform,
 * quantise, dequantise and transform back, and both skip the inverse transform when no level
 * survives. An intra block carries its DC apart from the levels; an inter block codes the
 * difference to a prediction and treats its DC like the other coefficients.
 */
#include "media/video/codecs/sorenson/SorensonBlockCoder.h"

#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonQuant.h"
#include "media/video/codecs/sorenson/SorensonTransform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace media::video {

void codeIntraBlock(const uint8_t* input, int32_t inputStride, int32_t quant, SorensonBlockLevels& out, uint8_t* recon, int32_t reconStride)
{
    int32_t values[64], coefficients[64];
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            values[row * 8 + x] = input[ptrdiff_t(row) * inputStride + x];
    forwardTransform(values, coefficients);
    // Divides by 8 with rounding: a coefficient of 1000 gives 125, rebuilt below as 1000. The
    // clamp keeps the level in 1..254, so 2045 gives 254 and not 256.
    out.dcLevel = std::clamp((coefficients[0] + 4) >> 3, 1, 254);
    const int16_t* q = quantRow(quant);
    out.levels[0] = 0;
    out.coded = false;
    for (int i = 1; i < 64; ++i) {
        out.levels[i] = int16_t(quantiseWith(q, coefficients[i]));
        out.coded |= out.levels[i] != 0;
    }
    // 'coded' covers the 63 other coefficients only. With DC alone the block is flat, and its
    // pixel value is the level itself.
    if (!out.coded) {
        for (int row = 0; row < 8; ++row)
            std::memset(recon + ptrdiff_t(row) * reconStride, out.dcLevel, 8);
        return;
    }
    // As the decoder rebuilds it: DC 8 x level, the others dequantised.
    const int16_t* dq = dequantRow(quant);
    coefficients[0] = 8 * out.dcLevel;
    // The table is offset by 1024 so that negative levels can index it: level -3 reads entry 1021.
    for (int i = 1; i < 64; ++i)
        coefficients[i] = dq[out.levels[i] + 1024];
    inverseTransformIntra(coefficients, recon, reconStride);
}

void codeInterBlock(const uint8_t* input, int32_t inputStride, const uint8_t prediction[64], int32_t quant, SorensonBlockLevels& out,
                    uint8_t* recon, int32_t reconStride)
{
    int32_t values[64], coefficients[64];
    int32_t differs = 0;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            values[row * 8 + x] = int32_t(input[ptrdiff_t(row) * inputStride + x]) - prediction[row * 8 + x];
            // The OR stays zero only if all 64 differences are zero.
            differs |= values[row * 8 + x];
        }
    out.dcLevel = 0;
    if (!differs) {
        // A residual of zeros transforms to zeros: nothing to code.
        std::fill(out.levels, out.levels + 64, int16_t(0));
        out.coded = false;
        storePrediction(prediction, nullptr, 8, recon, reconStride);
        return;
    }
    forwardTransform(values, coefficients);
    const int16_t* q = quantRow(quant);
    int32_t positionsUsed = 0;
    // Walking in scan order leaves positionsUsed one past the last nonzero level. If only raster
    // index 8 survives, at scan position 2, it is 3.
    for (int position = 0; position < 64; ++position) {
        const int raster = kZigzag[position];
        out.levels[raster] = int16_t(quantiseWith(q, coefficients[raster]));
        if (out.levels[raster] != 0)
            positionsUsed = position + 1;
    }
    out.coded = positionsUsed > 0;
    if (!out.coded) {
        storePrediction(prediction, nullptr, 8, recon, reconStride);
        return;
    }
    // The decoder's choice of transform form goes by the last scan position.
    const int16_t* dq = dequantRow(quant);
    // Starts at 0, unlike the intra loop, since the DC sits in levels[0] here.
    for (int i = 0; i < 64; ++i)
        coefficients[i] = dq[out.levels[i] + 1024];
    int16_t residual[64];
    inverseTransformResidual(coefficients, positionsUsed, residual, 8);
    storePrediction(prediction, residual, 8, recon, reconStride);
}

}
