#pragma once
// The mathematical functions the embedded C libraries (the speech codec)
// compute with. Pure; results are the system library's, except pow, which
// has the script language's special cases, and abs, which only clears the
// sign bit (NaN payloads survive).

namespace LibMath {

double sqrt(double x);
double acos(double x);
double exp(double x);
double cos(double x);
double atan(double x);
double log(double x);
double floor(double x);
double pow(double x, double y);
double abs(double x);

} // namespace LibMath
