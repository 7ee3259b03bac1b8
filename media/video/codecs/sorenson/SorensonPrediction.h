#pragma once
// Motion-compensated prediction of the H.263-style codec: half-pixel
// prediction of 8x8 blocks, the H.263 chroma vectors, residual addition
// with clipping, the copy of a not-coded macroblock and the border fill of
// a reference frame.

#include <cstdint>

namespace media::video {

constexpr int32_t kFrameBorder = 16;

// Predicts an 8x8 block from 'source' (the reference pixel at the block's
// own position) displaced by the half-pixel vector (vx, vy). The word form
// averages four pixels per 32-bit word; the pixel form is its reference.
void predictBlock(const uint8_t* source, int32_t stride, int32_t vx, int32_t vy, uint8_t prediction[64]);
void predictBlockPixelwise(const uint8_t* source, int32_t stride, int32_t vx, int32_t vy, uint8_t prediction[64]);

// Stores prediction + residual (clamped to 0..255), or the prediction alone
// when 'residual' is null, into 'out'.
void storePrediction(const uint8_t prediction[64], const int16_t* residual, int32_t residualPitch, uint8_t* out, int32_t stride);

// The chroma vector component of a one-vector macroblock, and of an
// INTER4V macroblock from the sum of its four luma components.
int32_t chromaVector(int32_t v);
int32_t chromaVectorOfSum(int32_t sum);

// Copies a w x h area (the macroblock not coded).
void copyArea(const uint8_t* source, uint8_t* out, int32_t stride, int32_t width, int32_t height);

// Replicates the edges of a w x h plane (pixel (0,0) at 'plane') into its
// border of 'border' pixels on every side.
void fillBorders(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t border = kFrameBorder);

}
