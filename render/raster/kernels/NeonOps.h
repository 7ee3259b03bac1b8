#pragma once
// Scalar equivalents, bit for bit, of the vector-unit operations whose
// results decide pixels: the reciprocal and reciprocal square-root
// estimates, the saturating doubling multiplies, the float conversions, and
// single-precision arithmetic with subnormals flushed to zero (the vector
// unit's standard mode: round to nearest, flush inputs and results).

#include <cstdint>

namespace coreplayer::neon {

// Estimates, f32 lanes (vrecpe / vrsqrte).
float recipEstimate(float x);
float rsqrtEstimate(float x);
// Estimates, u32 lanes: the operand is a 0.32 fixed fraction.
uint32_t recipEstimateU32(uint32_t x);
uint32_t rsqrtEstimateU32(uint32_t x);

// Saturating (rounding) doubling multiply returning the high half.
int16_t qdmulh16(int16_t a, int16_t b);
int16_t qrdmulh16(int16_t a, int16_t b);
int32_t qdmulh32(int32_t a, int32_t b);
int32_t qrdmulh32(int32_t a, int32_t b);

// Conversions: float to int toward zero, saturating, NaN to 0; int to float
// rounding to nearest.
int32_t cvtF32ToS32(float x);
uint32_t cvtF32ToU32(float x);
float cvtS32ToF32(int32_t x);
float cvtU32ToF32(uint32_t x);

// Single-precision arithmetic with flush-to-zero of inputs and result (a
// result whose exact value lies below the smallest normal becomes a zero)
// and the default NaN for every NaN result.
float flush(float x);
float mul(float a, float b);
float add(float a, float b);
float sub(float a, float b);

} // namespace coreplayer::neon
