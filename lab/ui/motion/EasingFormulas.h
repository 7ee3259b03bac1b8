/*
 * Computes a value at time t that starts at b and has changed by c when t reaches d. The functions
 * are pure and keep no state; d must not be zero, because t is divided by it unchecked.
 */
#pragma once
// The easing formulas, with the grouping in which they are evaluated (the
// order of the floating-point operations is part of their definition).

namespace lab::easing {

inline double linear(double t, double b, double c, double d) { return ((t * c) / d) + b; }

inline double regularIn(double t, double b, double c, double d)
{
    const double x = t / d;
    return b + x * (x * c);
}

inline double regularOut(double t, double b, double c, double d)
{
    const double x = t / d;
    return b - (x * c) * (x - 2);
}

inline double regularInOut(double t, double b, double c, double d)
{
    // u runs from 0 to 2, and both branches give b + c / 2 at u = 1, so the halves join without a
    // jump.
    const double u = t / (d * 0.5);
    if (u < 1)
        return u * ((c * 0.5) * u) + b;
    const double v = u - 1;
    return (c * -0.5) * (v * (v - 2) - 1) + b;
}

inline double strongIn(double t, double b, double c, double d)
{
    const double x = t / d;
    return b + x * (x * (x * (x * (x * c))));
}

inline double strongOut(double t, double b, double c, double d)
{
    const double x = t / d - 1;
    return b + (1 + x * (x * (x * (x * x)))) * c;
}

inline double strongInOut(double t, double b, double c, double d)
{
    const double h = c * 0.5;
    const double u = t / (d * 0.5);
    if (u < 1)
        return u * (u * (u * (u * (h * u)))) + b;
    const double v = u - 2;
    return h * (2 + v * (v * (v * (v * v)))) + b;
}

inline double bounceOut(double t, double b, double c, double d)
{
    double x = t / d;
    double y;
    // 7.5625 is 2.75 squared, so each arc reaches 1 where it meets the next: at x = 2 / 2.75 the
    // second gives 0.75 + 0.25.
    if (x < 1 / 2.75) {
        y = x * (x * 7.5625);
    } else if (x < 2 / 2.75) {
        x -= 1.5 / 2.75;
        y = 0.75 + x * (x * 7.5625);
    } else if (x < 2.5 / 2.75) {
        x -= 2.25 / 2.75;
        y = 0.9375 + x * (x * 7.5625);
    } else {
        x -= 2.625 / 2.75;
        y = 0.984375 + x * (x * 7.5625);
    }
    return b + y * c;
}

inline double bounceIn(double t, double b, double c, double d) { return (c - bounceOut(d - t, 0, c, d)) + b; }

inline double bounceInOut(double t, double b, double c, double d)
{
    // Each half runs bounce at double speed from 0, so halving scales only the change and b is
    // added once.
    if (t < d * 0.5)
        return bounceIn(t * 2, 0, c, d) * 0.5 + b;
    return bounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

} // namespace lab::easing
