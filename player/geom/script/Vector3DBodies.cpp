// zolvo.geom.Vector3D: four public Numbers; the methods work on x, y and z
// in double and leave w alone unless they say otherwise.

#include "scriptblocks/player/classes/Vector3D.h"

#include "player/geom/script/Geometry3D.h"
#include "player/geom/script/ScriptGeometry.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>

namespace qorex::scriptblocks::player {

namespace {

using S = Vector3DSlots;
using geom::require;
using Names = classes::Vector3D::names;

constexpr int32_t kClampAngleCosine = 3109405;

void setXYZ(OxmObject* v, double x, double y, double z)
{
    S::set_x(v, x);
    S::set_y(v, y);
    S::set_z(v, z);
}

double lengthOf(script::Env env, Atom v) { return script::toNumber(env, script::getProperty(env, v, Names::length)); }

} // namespace

void Vector3DBodies::instanceInit(script::Env env, OxmObject* self, double x, double y, double z, double w)
{
    geom::constructObject(env, self);
    setXYZ(self, x, y, z);
    S::set_w(self, w);
}

void Vector3DBodies::classInit(script::Env env, ClassClosure* self)
{
    Vector3DStaticSlots::set_X_AXIS(self, geom3d::newVector3D(env, 1, 0, 0, 0));
    Vector3DStaticSlots::set_Y_AXIS(self, geom3d::newVector3D(env, 0, 1, 0, 0));
    Vector3DStaticSlots::set_Z_AXIS(self, geom3d::newVector3D(env, 0, 0, 1, 0));
}

void Vector3DBodies::setTo(script::Env, OxmObject* self, double xa, double ya, double za) { setXYZ(self, xa, ya, za); }

void Vector3DBodies::copyFrom(script::Env env, OxmObject* self, OxmObject* sourceVector3D)
{
    OxmObject* s = require(env, sourceVector3D);
    setXYZ(self, S::get_x(s), S::get_y(s), S::get_z(s));
}

OxmObject* Vector3DBodies::clone(script::Env env, OxmObject* self)
{
    return geom3d::newVector3D(env, S::get_x(self), S::get_y(self), S::get_z(self), S::get_w(self));
}

OxmObject* Vector3DBodies::add(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    return geom3d::newVector3D(env, S::get_x(self) + S::get_x(a), S::get_y(self) + S::get_y(a),
                               S::get_z(self) + S::get_z(a), 0);
}

OxmObject* Vector3DBodies::subtract(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    return geom3d::newVector3D(env, S::get_x(self) - S::get_x(a), S::get_y(self) - S::get_y(a),
                               S::get_z(self) - S::get_z(a), 0);
}

void Vector3DBodies::incrementBy(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    setXYZ(self, S::get_x(self) + S::get_x(a), S::get_y(self) + S::get_y(a), S::get_z(self) + S::get_z(a));
}

void Vector3DBodies::decrementBy(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    setXYZ(self, S::get_x(self) - S::get_x(a), S::get_y(self) - S::get_y(a), S::get_z(self) - S::get_z(a));
}

void Vector3DBodies::scaleBy(script::Env, OxmObject* self, double s)
{
    setXYZ(self, S::get_x(self) * s, S::get_y(self) * s, S::get_z(self) * s);
}

void Vector3DBodies::negate(script::Env, OxmObject* self) { setXYZ(self, -S::get_x(self), -S::get_y(self), -S::get_z(self)); }

void Vector3DBodies::project(script::Env, OxmObject* self)
{
    double g = 1 / S::get_w(self);
    setXYZ(self, S::get_x(self) * g, S::get_y(self) * g, S::get_z(self) * g);
}

double Vector3DBodies::dotProduct(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    return S::get_y(self) * S::get_y(a) + S::get_x(self) * S::get_x(a) + S::get_z(self) * S::get_z(a);
}

OxmObject* Vector3DBodies::crossProduct(script::Env env, OxmObject* self, OxmObject* a)
{
    require(env, a);
    double x = S::get_x(self), y = S::get_y(self), z = S::get_z(self);
    double ax = S::get_x(a), ay = S::get_y(a), az = S::get_z(a);
    return geom3d::newVector3D(env, y * az - z * ay, z * ax - az * x, ay * x - y * ax, 1);
}

double Vector3DBodies::get_lengthSquared(script::Env, OxmObject* self)
{
    double x = S::get_x(self), y = S::get_y(self), z = S::get_z(self);
    return y * y + x * x + z * z;
}

double Vector3DBodies::get_length(script::Env env, OxmObject* self)
{
    double sum = get_lengthSquared(env, self);
    if (!(sum > 0))
        return 0;
    return MathNatives::sqrt(sum);
}

double Vector3DBodies::normalize(script::Env env, OxmObject* self)
{
    double l = lengthOf(env, self->atom());
    double g = l == 0 ? 0 : 1 / l;
    setXYZ(self, S::get_x(self) * g, S::get_y(self) * g, S::get_z(self) * g);
    return l;
}

bool Vector3DBodies::equals(script::Env env, OxmObject* self, OxmObject* toCompare, bool allFour)
{
    OxmObject* a = require(env, toCompare);
    return S::get_x(self) == S::get_x(a) && S::get_y(self) == S::get_y(a) && S::get_z(self) == S::get_z(a) &&
           (!allFour || S::get_w(self) == S::get_w(a));
}

bool Vector3DBodies::nearEquals(script::Env env, OxmObject* self, OxmObject* toCompare, double tolerance,
                                bool allFour)
{
    OxmObject* a = require(env, toCompare);
    return std::fabs(S::get_x(self) - S::get_x(a)) < tolerance && std::fabs(S::get_y(self) - S::get_y(a)) < tolerance &&
           std::fabs(S::get_z(self) - S::get_z(a)) < tolerance &&
           (!allFour || std::fabs(S::get_w(self) - S::get_w(a)) < tolerance);
}

String* Vector3DBodies::toString(script::Env env, OxmObject* self)
{
    return geom::formatFields(env, {{"Vector3D(", S::get_x(self)}, {", ", S::get_y(self)}, {", ", S::get_z(self)}});
}

double Vector3DBodies::static_distance(script::Env env, ClassClosure*, OxmObject* pt1, OxmObject* pt2)
{
    Atom difference = script::callProperty(env, require(env, pt1)->atom(), Names::subtract, {atomOrNull(pt2)});
    return lengthOf(env, difference);
}

double Vector3DBodies::static_angleBetween(script::Env env, ClassClosure*, OxmObject* a, OxmObject* b)
{
    require(env, a);
    require(env, b);
    double dot = S::get_y(a) * S::get_y(b) + S::get_x(a) * S::get_x(b) + S::get_z(a) * S::get_z(b);
    double c = dot / (lengthOf(env, a->atom()) * lengthOf(env, b->atom()));
    if (script::bugzilla(env, kClampAngleCosine))
        c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return MathNatives::acos(c);
}

} // namespace qorex::scriptblocks::player
