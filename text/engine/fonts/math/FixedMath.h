#pragma once
// The scaler's integer arithmetic. Glyph shapes and hinting decisions depend
// on the exact rounding, so every routine here states it. A result that does
// not fit saturates: 0x7FFFFFFF when positive, 0x80000000 when negative; a
// division by zero saturates by the sign of the dividend. None of these
// fail. Formats: 16.16 (fixed), 2.30 (frac), 26.6 (TrueType pixels), 2.14
// (TrueType unit vectors), 21.11 (engine metric products).

#include <cstdint>

namespace fontengine {

constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kFracOne = 0x40000000;

// (a x b + 0x8000) >> 16 from the 64-bit product: nearest, ties toward +inf.
int32_t fixedMultiply(int32_t a, int32_t b);
// (a << 16) / b, nearest with ties toward +inf.
int32_t fixedDivide(int32_t a, int32_t b);
// (a x b + 2^29) >> 30.
int32_t fracMultiply(int32_t a, int32_t b);
// (a << 30) / b, rounded like fixedDivide.
int32_t fracDivide(int32_t a, int32_t b);
// The square root of a 2.30 value as 2.30, rounded to nearest; negative
// input gives 0x80000000.
int32_t fracSquareRoot(int32_t a);
// floor(sqrt(value)); negative gives 0x80000000, a root above 0x7FFFFFFF
// gives 0x7FFFFFFF. The root of a 32.32 sum of 16.16 squares is 16.16.
int32_t squareRoot64(int64_t value);
// floor(sqrt(value)) of an unsigned 128-bit value.
uint64_t squareRoot128(unsigned __int128 value);
// value / divisor rounded like fixedDivide.
int32_t divide64By32(int64_t value, int32_t divisor);
// a x b / c from the 64-bit product, nearest with halves away from zero
// (half the divisor added to the magnitude).
int32_t multiplyDivide(int32_t a, int32_t b, int32_t c);
// (a x b + 1024) >> 11 from the 64-bit product: the 21.11 multiply.
int32_t fixedMultiply11(int32_t a, int32_t b);
// (a << 11) / b, rounded like fixedDivide: the 21.11 divide.
int32_t fixedDivide11(int32_t a, int32_t b);
// a x b / c from the 64-bit product, nearest with ties toward +inf (so
// -7 x 1 / 2 gives -3, where multiplyDivide gives -4); c = 0 saturates by
// the sign of the product. The layout engine's scaling of font units.
int32_t multiplyDivideTiesUp(int32_t a, int32_t b, int32_t c);
// (a x b + 2^13) >> 14 from the 64-bit product.
int32_t multiply2Dot14(int32_t a, int32_t b);
// (a << 14) / b truncated toward zero, then to signed 16 bits.
int16_t divide2Dot14(int32_t a, int32_t b);
// (a x b + 32) >> 6; in 32 bits when both magnitudes are at most 46340.
int32_t multiply26Dot6(int32_t a, int32_t b);
// (a << 6) / b truncated toward zero; saturates when |a| >> 26 >= |b|.
int32_t divide26Dot6(int32_t a, int32_t b);
// Floor and ceiling to multiples of 3 (LCD pixel bounds), negatives too.
int32_t roundDownToMultipleOf3(int32_t value);
int32_t roundUpToMultipleOf3(int32_t value);

// A 2x2 matrix [a b; c d] in 16.16 or 2.30.
struct Matrix2 {
    int32_t a, b, c, d;
};
// A 2x3 matrix [a b tx; c d ty] in 16.16.
struct Matrix2x3 {
    int32_t a, b, tx, c, d, ty;
};

// A (2.30) x B (16.16) with each term a rounded frac multiply: the font
// matrix times the user transform, in 16.16.
Matrix2 multiplyFracByFixed(const Matrix2& fracA, const Matrix2& fixedB);
// m = left (16.16) x m, each term a fixed multiply.
void multiplyInto(const Matrix2& left, Matrix2x3& m);
// True when in either row the magnitudes of the two entries differ by less
// than 34 units.
bool isNearDiagonal(const Matrix2& m);
// a = d >= 0 and b = c = 0.
bool isUniformScale(const Matrix2& m);
// a = d = 1.0, b = c = 0.
bool isIdentity(const Matrix2& m);

// The box and signed area of a path, in the path's own units.
struct PathBox {
    int32_t xMin = 0x7FFFFFFF;
    int32_t yMin = 0x7FFFFFFF;
    int32_t xMax = int32_t(0x80000000);
    int32_t yMax = int32_t(0x80000000);
    int64_t area = 0;  // twice the signed area over closed outlines

    void add(int32_t x, int32_t y);
    void addArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};

} // namespace fontengine
