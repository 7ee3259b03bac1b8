#pragma once
// The class objects of Math and Number share the Math natives
// (MathFunctions); Math's also holds the generator state every random()
// of its Toplevel draws from. Math is neither a function nor a constructor.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/random/RandomSource.h"

namespace qorex {

class ArrayObject;

class MathFunctions : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // ---- Static natives. ----
    double abs(double x);
    double acos(double x);
    double asin(double x);
    double atan(double x);
    double ceil(double x);
    double cos(double x);
    double exp(double x);
    double floor(double x);
    double log(double x);
    double round(double x);
    double sin(double x);
    double sqrt(double x);
    double tan(double x);
    double atan2(double y, double x);
    double pow(double x, double y);
    double max(double x, double y, ArrayObject* rest);
    double min(double x, double y, ArrayObject* rest);
    // From the state of the Toplevel's Math class object.
    double random();
};

class MathClass final : public MathFunctions {
public:
    using MathFunctions::MathFunctions;

    // TypeError 1076 and 1075.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override;

    // ---- Static natives. ----
    double _min(double x, double y);
    double _max(double x, double y);

    RandomState& randomState() { return m_random; }

private:
    RandomState m_random;
};

} // namespace qorex
