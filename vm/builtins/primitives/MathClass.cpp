/*
 * Forwards the math functions of the Math and Number class objects to MathNatives, adding the
 * context some natives need: the core, the compatibility flags or the generator state. Only
 * random() touches state kept by these classes.
 */
#include "vm/builtins/primitives/MathClass.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

double MathFunctions::abs(double x) { return MathNatives::abs(x); }
double MathFunctions::acos(double x) { return MathNatives::acos(x); }
double MathFunctions::asin(double x) { return MathNatives::asin(x); }
double MathFunctions::atan(double x) { return MathNatives::atan(x); }
double MathFunctions::ceil(double x) { return MathNatives::ceil(x); }
double MathFunctions::cos(double x) { return MathNatives::cos(x); }
double MathFunctions::exp(double x) { return MathNatives::exp(x); }
double MathFunctions::floor(double x) { return MathNatives::floor(x); }
double MathFunctions::log(double x) { return MathNatives::log(x); }
double MathFunctions::round(double x) { return MathNatives::round(x); }
double MathFunctions::sin(double x) { return MathNatives::sin(x); }
double MathFunctions::sqrt(double x) { return MathNatives::sqrt(x); }
double MathFunctions::tan(double x) { return MathNatives::tan(x); }
double MathFunctions::atan2(double y, double x) { return MathNatives::atan2(y, x); }
double MathFunctions::pow(double x, double y) { return MathNatives::pow(x, y); }
double MathFunctions::max(double x, double y, ArrayObject* rest) { return MathNatives::max(core(), x, y, rest); }
double MathFunctions::min(double x, double y, ArrayObject* rest) { return MathNatives::min(core(), x, y, rest); }

// Also runs on the Number class object, which has no RandomState of its own, so the state is
// fetched from the Toplevel's Math class and not from this. Calls through either class draw from
// one sequence.
double MathFunctions::random()
{
    auto* math = static_cast<MathClass*>(toplevel()->getBuiltinClass(BuiltinClassId::Math));
    return MathNatives::random(math->randomState());
}

// The native raises the TypeError and must not return: nothing follows it, and running off the end
// of a function with a result is undefined behaviour.
Atom MathClass::construct(int32_t, Atom*) { MathNatives::construct(core()); }
Atom MathClass::call(int32_t, Atom*) { MathNatives::call(core()); }

// The flags are read on each call, so the result follows the compatibility settings current at
// that moment.
double MathClass::_min(double x, double y) { return MathNatives::_min(x, y, core()->currentCompatibilityFlags()); }
double MathClass::_max(double x, double y) { return MathNatives::_max(x, y, core()->currentCompatibilityFlags()); }

} // namespace qorex
