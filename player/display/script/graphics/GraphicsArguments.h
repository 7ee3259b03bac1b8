#pragma once
// Argument conversions of the Graphics natives: pixels to integer twips,
// alpha to a percent, option strings against the player's constant
// strings, script matrices to the player's matrix form.

#include "render/raster/primitives/Matrix.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <initializer_list>

namespace qorex {
class OxmObject;
class String;
}

namespace coreplayer {

class PlayerOxmCore;

namespace graphics {

// Constant-string indexes of the options.
namespace text {
constexpr int32_t kNone = 221;
constexpr int32_t kSquare = 222;
constexpr int32_t kBevel = 224;
constexpr int32_t kMiter = 225;
constexpr int32_t kReflect = 227;
constexpr int32_t kRepeat = 228;
constexpr int32_t kLinear = 229;
constexpr int32_t kRadial = 230;
constexpr int32_t kLinearRgb = 231;
constexpr int32_t kEvenOdd = 233;
constexpr int32_t kNonZero = 234;
constexpr int32_t kPositive = 235;
constexpr int32_t kNegative = 236;
constexpr int32_t kHorizontal = 292;
constexpr int32_t kVertical = 293;
}

// v pixels as twips: v * 20 rounded to nearest, ties to even; NaN gives 0,
// values beyond the int32 range stop at its ends.
int32_t twips(double pixels);
// The same rounding of a value already in twips.
int32_t roundTwips(double twipsValue);
// alpha * 100 in single precision; NaN gives 0.
double alphaPercent(double alpha);

// Whether 'value' is the interned constant string 'index' (null never is).
bool isConstant(PlayerOxmCore& core, qorex::String* value, int32_t index);

// The script Matrix as a float-form MATRIX: a..d unchanged, the
// translation times 20 rounded (NaN gives 0).
render::MATRIX matrixFromScript(qorex::OxmObject* matrix);

} // namespace graphics
} // namespace coreplayer
