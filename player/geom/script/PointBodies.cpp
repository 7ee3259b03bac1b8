// zolvo.geom.Point.

#include "scriptblocks/player/classes/Point.h"

#include "player/geom/script/ScriptGeometry.h"

#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {
using S = PointSlots;
// Shorthand for the slot getters. Inside instanceInit the parameters x and y hide these helpers,
// so the names there mean the incoming numbers.
double x(OxmObject* p) { return S::get_x(p); }
double y(OxmObject* p) { return S::get_y(p); }
}

void PointBodies::instanceInit(script::Env env, OxmObject* self, double x, double y)
{
    geom::constructObject(env, self);
    S::set_x(self, x);
    S::set_y(self, y);
}

double PointBodies::get_length(script::Env, OxmObject* self)
{
    return MathNatives::sqrt(y(self) * y(self) + x(self) * x(self));
}

void PointBodies::setTo(script::Env, OxmObject* self, double xa, double ya)
{
    S::set_x(self, xa);
    S::set_y(self, ya);
}

void PointBodies::copyFrom(script::Env env, OxmObject* self, OxmObject* sourcePoint)
{
    // The source is checked before either field is written, so a rejected argument leaves this
    // point as it was.
    geom::require(env, sourcePoint);
    S::set_x(self, x(sourcePoint));
    S::set_y(self, y(sourcePoint));
}

OxmObject* PointBodies::clone(script::Env env, OxmObject* self) { return geom::newPoint(env, x(self), y(self)); }

void PointBodies::offset(script::Env, OxmObject* self, double dx, double dy)
{
    S::set_x(self, x(self) + dx);
    S::set_y(self, y(self) + dy);
}

OxmObject* PointBodies::add(script::Env env, OxmObject* self, OxmObject* v)
{
    geom::require(env, v);
    return geom::newPoint(env, x(self) + x(v), y(self) + y(v));
}

OxmObject* PointBodies::subtract(script::Env env, OxmObject* self, OxmObject* v)
{
    geom::require(env, v);
    return geom::newPoint(env, x(self) - x(v), y(self) - y(v));
}

bool PointBodies::equals(script::Env env, OxmObject* self, OxmObject* toCompare)
{
    geom::require(env, toCompare);
    // An exact comparison with no tolerance. A point with a NaN coordinate does not equal even
    // itself.
    return x(toCompare) == x(self) && y(toCompare) == y(self);
}

// Through the receiver's length, so an override takes part.
void PointBodies::normalize(script::Env env, OxmObject* self, double thickness)
{
    double length = script::toNumber(env, script::callMethod(env, self, classes::Point::get_length));
    // A zero or NaN length skips the scaling, which avoids dividing by zero and leaves the point
    // unchanged. Otherwise (3, 4) with thickness 10 has length 5 and k = 2, giving (6, 8). A
    // negative thickness reverses the direction.
    if (length > 0) {
        double k = thickness / length;
        S::set_x(self, x(self) * k);
        S::set_y(self, y(self) * k);
    }
}

String* PointBodies::toString(script::Env env, OxmObject* self)
{
    return geom::formatFields(env, {{"(x=", x(self)}, {", y=", y(self)}});
}

// f = 1 gives pt1, f = 0 gives pt2.
OxmObject* PointBodies::static_interpolate(script::Env env, ClassClosure*, OxmObject* pt1, OxmObject* pt2, double f)
{
    geom::require(env, pt2);
    geom::require(env, pt1);
    // Starts at pt2 and moves towards pt1 by the fraction f, which is not clamped. From pt2 = (10,
    // 0) to pt1 = (0, 0), f = 0.25 gives x = 7.5, and f = 2 passes pt1 to reach x = -10.
    return geom::newPoint(env, x(pt2) + (x(pt1) - x(pt2)) * f, y(pt2) + (y(pt1) - y(pt2)) * f);
}

// pt1.subtract(pt2).length, both through the objects' own methods.
double PointBodies::static_distance(script::Env env, ClassClosure*, OxmObject* pt1, OxmObject* pt2)
{
    geom::require(env, pt1);
    // Only pt1 is checked here, since it receives the call. pt2 is handed on as an atom, and the
    // built-in subtract makes its own check on it.
    Atom difference = script::callMethod(env, pt1, classes::Point::subtract, {atomOrNull(pt2)});
    // The length is asked of whatever subtract returned, so an overridden subtract decides which
    // object's length getter runs.
    return script::toNumber(env, script::callMethod(env, difference, classes::Point::get_length));
}

OxmObject* PointBodies::static_polar(script::Env env, ClassClosure*, double len, double angle)
{
    // The angle is measured from the positive x axis towards positive y, so a quarter turn with
    // len = 2 gives about (0, 2). A negative len lands on the opposite side of the origin.
    return geom::newPoint(env, MathNatives::cos(angle) * len, MathNatives::sin(angle) * len);
}

} // namespace qorex::scriptblocks::player
