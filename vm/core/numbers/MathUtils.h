#pragma once
// Double predicates and small numeric helpers of the VM.

namespace qorex::MathUtils {

bool isNaN(double value);
// 1 for +Infinity, -1 for -Infinity, 0 otherwise.
int isInfinite(double value);
bool isNegZero(double value);

// NaN gives 0; infinities and integral values are unchanged; otherwise
// truncation toward zero keeping the sign (-0.5 gives -0).
double toInteger(double value);

// x^y with the script language's special cases; integral exponents that fit
// 32 bits go by repeated squaring.
double pow(double x, double y);

} // namespace qorex::MathUtils
