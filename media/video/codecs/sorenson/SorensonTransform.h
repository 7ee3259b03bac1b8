#pragma once
// The 8x8 transforms of the H.263-style codec. The inverse: the accurate integer
// form with 13-bit constants (Loeffler, Ligtenberg and Moschytz), in a full
// form and in a sparse and a DC-only form that give the same values for
// the blocks they serve.

#include <cstdint>

namespace media::video {

// The accurate integer forward transform with the same constants, scaled so
// that the DC coefficient is 8 x the block's mean: 64 values in raster
// order in, coefficients in raster order out.
void forwardTransform(const int32_t* values, int32_t* coefficients);

// 'coefficients' in raster order (64 values).
// Intra output: each value clamped to 0..255 into 'out' rows 'stride' apart.
void inverseTransformIntra(const int32_t* coefficients, uint8_t* out, int32_t stride);
// Inter output: signed residuals into 'out' rows 'pitch' values apart; the
// form is chosen by the count of scan positions used (last + 1): below 2
// DC-only, below 10 the top-left 4x4 corner, else full.
void inverseTransformResidual(const int32_t* coefficients, int32_t positionsUsed, int16_t* out, int32_t pitch);

// The three forms, for tests that hold them to one another.
void inverseTransformFull(const int32_t* coefficients, int32_t* out);
void inverseTransformCorner(const int32_t* coefficients, int32_t* out);
void inverseTransformDc(const int32_t* coefficients, int32_t* out);

}
