#pragma once
// How TrueType glyphs go from font units to 26.6 pixels for one
// transformation: per-axis scales from the matrix, a scale function per
// axis in the cheapest exact form (a multiply and a shift when units per em
// reduce to a power of two, else an exact rounded division, else a 16.16
// multiply), the projection factor that adapts CVT values when the two axes
// scale differently, and the matrix helpers used around hinting.

#include <cstdint>

namespace fontengine {

struct ScaleFunction {
    enum class Form : uint8_t { Shift, Divide, Multiply };
    int32_t ratio = 0;        // 16.16: numerator / denominator
    int32_t denominator = 1;
    int32_t numerator = 0;
    int32_t shift = 0;        // the shift form's power of two
    Form form = Form::Multiply;
};

// 'scale' in 16.16 pixels per em for a font of 'unitsPerEm'.
ScaleFunction makeScaleFunction(int32_t scale, int32_t unitsPerEm);
// Font units to 26.6 pixels: the shift form inline (glyph points take it
// at most sizes), the others through scaleByDivision.
int32_t scaleByDivision(const ScaleFunction& f, int32_t fontUnits);
inline int32_t scaleValue(const ScaleFunction& f, int32_t fontUnits)
{
    if (f.form != ScaleFunction::Form::Shift)
        return scaleByDivision(f, fontUnits);
    const int64_t v = (int64_t(fontUnits) * f.numerator + f.denominator / 2) >> f.shift;
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}
// 'count' values scaled into 'to' and the same into 'copy' (one pass for a
// zone's original and current points).
void scaleArray(const ScaleFunction& f, const int32_t* from, int32_t* to, int32_t* copy, uint32_t count);
// The same for a glyph's own coordinates, which are 16-bit values:
// 'copy' may be null. In the shift form (a numerator below 2^15) such a
// value scales in 32 bits without overflow, so no saturation is needed.
void scaleCoordinates(const ScaleFunction& f, const int32_t* from, int32_t* to, int32_t* copy, uint32_t count);
// Values given in 26.6 font units, in place.
void scaleArray64(const ScaleFunction& f, int32_t* values, uint32_t count);
// 26.6 pixels back to 26.6 font units, in place.
void unscaleArray(const ScaleFunction& f, int32_t* values, uint32_t count);

// A 3x3 matrix of 16.16 values, rows m00 m01 m02 / m10 m11 m12 / m20 m21
// m22, with m22 in 2.30. A point maps as x' = m00 x + m10 y, y' = m01 x +
// m11 y.
struct Matrix3 {
    int32_t m[3][3] = {};
};

// The per-size values of one transformation.
struct TrueTypeScales {
    int32_t xScale = 0, yScale = 0;  // 16.16 pixels per em
    int32_t finalXScale = 0, finalYScale = 0;
    int32_t pixelsPerEm = 0;
    int32_t pointSize = 0;           // rounded
    bool uniform = false;
    int32_t xRatio = 0, yRatio = 0;  // 16.16, 1.0 on the larger axis
    uint32_t transformBits = 0;      // bit 0 rotated, bit 1 stretched
    ScaleFunction x, y, uniformScale;
    Matrix3 matrix;                  // after the resolution and the projective row
};

namespace transformflags {
constexpr uint32_t kOffDiagonal = 0x400;
constexpr uint32_t kNotUniformPositive = 0x1000;
constexpr uint32_t kNotAxisAlignedPositive = 0x2000;
} // namespace transformflags

// Fills 'out' from the matrix, point size (16.16) and resolutions; returns
// the transform flags for the glyph loader (low byte: the rounded y scale,
// at most 255).
uint32_t setTransformation(TrueTypeScales& out, bool integerPpem, const Matrix3& matrix, int32_t unitsPerEm,
                           int32_t pointSize, int32_t xResolution, int32_t yResolution);

// The factor of a projection vector (2.14 components) for the per-axis
// ratios (16.16).
int32_t projectionFactor(int32_t projectionX, int32_t projectionY, int32_t xRatio, int32_t yRatio);

// A 2x2 matrix m00 m01 / m10 m11 (16.16), mapped like Matrix3.
struct Matrix22 {
    int32_t m00 = 0, m01 = 0, m10 = 0, m11 = 0;
};

// x' = (m00 x + m10 y) xFactor, y' = (m01 x + m11 y) yFactor after m00, m01
// are divided by 'xDivisor' and m10, m11 by 'yDivisor'; a divisor of 0
// puts every point at (0, 0).
void transformPoints(uint32_t count, int32_t* xs, int32_t* ys, const Matrix22& m, int32_t xDivisor,
                     int32_t yDivisor, int32_t xFactor, int32_t yFactor);
// m01 = m10 = 0 and both diagonal entries positive.
bool isPositiveScale(const Matrix22& m);
// The diagonal entries are 1.0 or -1.0 and the others 0.
bool isPlusMinusIdentity(const Matrix22& m);
// Either off-diagonal entry is non-zero.
bool hasRotation(const Matrix22& m);
// 0 positive diagonal, 2 negative diagonal, 1 zero diagonal with m10 < 0
// and m01 > 0, 3 zero diagonal with m10 > 0 and m01 < 0, 4 anything else.
int32_t orientation(const Matrix22& m);

} // namespace fontengine
