#pragma once
// The glyph transform split into an orthogonal part and an upper-triangular
// frame, M = R x U with U = [s k; 0 t]. Outlines are built and hinted in
// U's frame (so vertical hinting stays vertical under rotation), then
// mapped through R. Kept in 32.32 fixed point: a 16.16 scale in pixels per
// font unit would put em-sized outlines several thousandths of an em off.

#include <cstdint>

namespace fontengine {

constexpr int64_t kQ32One = int64_t(1) << 32;

// x' = a x + c y, y' = b x + d y; 32.32.
struct Linear32 {
    int64_t a = 0, b = 0, c = 0, d = 0;
    bool operator==(const Linear32&) const = default;
};

struct ScalerTransform {
    int64_t s = 0, k = 0, t = 0;  // the frame: X = s x + k y, Y = t y (32.32)
    Linear32 r;                   // the orthogonal part, x components times the oversampling
};

// The user matrix (16.16) after the font matrix (2.30): font units to
// device pixels.
Linear32 combineWithFontMatrix(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t fontMatrix[4]);
Linear32 fromFixed(int32_t a, int32_t b, int32_t c, int32_t d);

// The decomposition; t and s come out non-negative. 'oversampling' is 1,
// or 3 for LCD images, which stretches only the output horizontally.
ScalerTransform decomposeTransform(const Linear32& m, int32_t oversampling);

// 32.32 products and conversions, rounded to nearest (ties toward +inf)
// and saturated to 32 bits where the result is 16.16.
int64_t mulQ32(int64_t a, int64_t b);
int32_t q32ToFixed(int64_t v);
// A 16.16 value times a 32.32 factor, as 32.32.
int64_t fixedTimesQ32(int32_t v, int64_t factor);

} // namespace fontengine
