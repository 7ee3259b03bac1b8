#pragma once
// The layout engine's fixed point and rotations.
//
// Every length, advance, size, width, position and glue factor of the engine
// is a Fixed11: a signed 32-bit integer with 11 fraction bits (2048 = 1.0
// pixel, or 1.0 em for a factor). The multiply and divide routines are the
// font engine's (text/engine/fonts/math/FixedMath.h), which round to nearest
// with ties toward +infinity and saturate at 2^31 - 1 and -2^31; these are
// their names in the layout engine. All are pure and never fail.
//
// Rotation: a quarter-turn count 0 to 3 (1 is a quarter turn clockwise); 4
// in a glyph means automatic until GlyphBuffer::applyAutoRotation resolves
// it. A rotation is vertical when its low bit is set.

#include "text/engine/fonts/math/FixedMath.h"

#include <cstdint>

namespace textlayout {

using Fixed11 = int32_t;

constexpr Fixed11 kFixed11One = 2048;
constexpr int32_t kRotationAutomatic = 4;

// 16.16 multiply and divide, and their 21.11 twins.
inline int32_t fixedMul16(int32_t a, int32_t b) { return fontengine::fixedMultiply(a, b); }
inline int32_t fixedDiv16(int32_t a, int32_t b) { return fontengine::fixedDivide(a, b); }
inline Fixed11 fixedMul(Fixed11 a, Fixed11 b) { return fontengine::fixedMultiply11(a, b); }
inline Fixed11 fixedDiv(Fixed11 a, Fixed11 b) { return fontengine::fixedDivide11(a, b); }
// a x b / c, ties toward +infinity; c = 0 saturates by the sign of a x b.
inline int32_t fixedMulDiv(int32_t a, int32_t b, int32_t c) { return fontengine::multiplyDivideTiesUp(a, b, c); }

// Font units to Fixed11 at a size: fixedMulDiv(units << 11, size, unitsPerEm << 11).
Fixed11 scaleFontUnits(int32_t units, Fixed11 size, int32_t unitsPerEm);

constexpr int32_t combineRotation(int32_t a, int32_t b) { return (a + b) & 3; }
constexpr bool isVerticalRotation(int32_t rotation) { return (rotation & 1) != 0; }

// Turns the four edges of a box in place by a rotation: 1 gives left :=
// -bottom, bottom := right, right := -top, top := left; 2 negates and swaps
// opposite edges; 3 gives left := top, top := -right, right := bottom,
// bottom := -left (right-hand sides are the old values). Other values leave
// the box unchanged.
void rotateBox(int32_t rotation, Fixed11& left, Fixed11& right, Fixed11& bottom, Fixed11& top);

} // namespace textlayout
