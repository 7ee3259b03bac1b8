#pragma once
// The class object of Number: Number(x) and new Number(x) convert, the
// Math natives under Number's name, and the private formatting natives the
// compiled Number methods call.

#include "vm/builtins/primitives/MathClass.h"

namespace qorex {

class String;

class NumberClass final : public MathFunctions {
public:
    using MathFunctions::MathFunctions;

    // 0 without an argument, else ToNumber of the first.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }

    // ---- Static natives. ----
    // RangeError 1003 for a radix outside 2-36 (other than 10).
    String* _numberToString(double n, int32_t radix);
    // 'mode' 1 fixed, 2 precision, 3 exponential; RangeError 1002 for a
    // precision out of the mode's range. Any other mode is ToString of n.
    String* _convert(double n, int32_t precision, int32_t mode);
    double _minValue();
};

} // namespace qorex
