#pragma once
// The Math natives (the Number class's copies are the same functions). They
// never fail: NaN and the infinities propagate. Math.random draws from the
// generator state of the Toplevel's Math class object.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class OxmCore;
struct CompatibilityRecord;
struct RandomState;

namespace MathNatives {

// abs(-0) is +0.
double abs(double x);
// The nearest integer, halves toward +Infinity; -0 for -0.5 <= x < 0, and
// exact for every double (no x + 0.5 rounding).
double round(double x);
double sqrt(double x);
double acos(double x);
double asin(double x);
double atan(double x);
double atan2(double y, double x);
double ceil(double x);
double cos(double x);
double exp(double x);
double floor(double x);
double log(double x);
double sin(double x);
double tan(double x);
double pow(double x, double y);
double random(RandomState& state);

// min and max of x, y and the rest (converted with ToNumber one by one):
// -0 is below +0, and the first NaN ends the scan, so later arguments are
// not converted. Declared defaults: min x = y = +Infinity, max -Infinity.
double min(OxmCore* core, double x, double y, const Atom* rest, int32_t restCount);
double max(OxmCore* core, double x, double y, const Atom* rest, int32_t restCount);
// The same over a rest Array (its length read once, before the scan).
double min(OxmCore* core, double x, double y, ArrayObject* rest);
double max(OxmCore* core, double x, double y, ArrayObject* rest);

// Two-argument forms. Without compatibility bit 0x400, _min(-0, +0) is +0
// and _max(+0, -0) is -0.
double _min(double x, double y, const CompatibilityRecord& compatibility);
double _max(double x, double y, const CompatibilityRecord& compatibility);

constexpr uint32_t kSignedZeroMinMax = 0x400;

// Math is neither a function nor a constructor: TypeError 1075 and 1076.
[[noreturn]] void call(OxmCore* core);
[[noreturn]] void construct(OxmCore* core);

} // namespace MathNatives

} // namespace qorex
