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

// An angle's cosine and sine, worked out once for the points it turns.
struct Turn {
    explicit Turn(double angle) : c(qorex::MathNatives::cos(angle)), s(qorex::MathNatives::sin(angle)) { }
    double c;
    double s;
};

inline TurnedPoint turnAbout(double x, double y, double centreX, double centreY, const Turn& turn)
{
    const double dx = x - centreX, dy = y - centreY;
    return {dx * turn.c - dy * turn.s + centreX, dy * turn.c + dx * turn.s + centreY};
}

inline TurnedPoint turnAbout(double x, double y, double centreX, double centreY, double angle)
{
    return turnAbout(x, y, centreX, centreY, Turn(angle));
}

} // namespace lab
