#pragma once
// A point turned about a centre by an angle in radians, the one rotation
// of the lab: the script class PointTransform's rotatePoint gives it as a
// Point, and the lab's own code takes it as two numbers (no Point made for
// each point of the liquid's outline on every frame).

#include "vm/core/natives/MathNatives.h"

namespace lab {

struct TurnedPoint {
    double x = 0;
    double y = 0;
};

inline TurnedPoint turnAbout(double x, double y, double centreX, double centreY, double angle)
{
    const double dx = x - centreX, dy = y - centreY;
    const double c = qorex::MathNatives::cos(angle), s = qorex::MathNatives::sin(angle);
    return {dx * c - dy * s + centreX, dy * c + dx * s + centreY};
}

} // namespace lab
