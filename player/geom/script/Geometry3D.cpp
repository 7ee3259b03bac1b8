/*
 * Converts between script values and the matrix maths for the 3D geometry classes. Vector3D slots
 * are narrowed from double to float on the way in, and results go out as new script objects
 * constructed through the classes found in the caller's environment. The remaining helpers raise
 * errors, test compatibility flags and turn script arguments such as style names and percentages
 * into the form the maths takes. No state is kept between calls.
 */
#include "player/geom/script/Geometry3D.h"

#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/Vector3D.h"
#include "scriptblocks/player/ids/Matrix3DIds.h"

#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <cmath>

namespace qorex::scriptblocks::player::geom3d {

using V = Vector3DSlots;

void throwNullParameter(script::Env env, const char* parameter) { env.toplevel()->throwNullArgumentError(parameter); }

void throwArgumentError(script::Env env, int32_t id, String* detail) { env.toplevel()->throwArgumentError(id, detail); }

bool hasCompatibilityBit(script::Env env, uint32_t bit) { return env.core()->currentCompatibilityFlags().has(bit); }

// Narrowing loses precision: 0.1 becomes the nearest float, so a value written back to a Vector3D
// may differ slightly from the one read.
render::Float4 readVector(OxmObject* vector)
{
    return {float(V::get_x(vector)), float(V::get_y(vector)), float(V::get_z(vector)), float(V::get_w(vector))};
}

void readXYZ(OxmObject* vector, float out[3])
{
    out[0] = float(V::get_x(vector));
    out[1] = float(V::get_y(vector));
    out[2] = float(V::get_z(vector));
}

void readLookAtVectors(OxmObject* at, OxmObject* up, float a[3], float u[3])
{
    static constexpr float kAt[3] = {0.0f, 1.0f, 0.0f};
    static constexpr float kUp[3] = {0.0f, 0.0f, 1.0f};
    // The defaults go in first and are overwritten only by a vector that was given, so 'at' and
    // 'up' can be left out independently.
    std::copy_n(kAt, 3, a);
    std::copy_n(kUp, 3, u);
    if (at)
        readXYZ(at, a);
    if (up)
        readXYZ(up, u);
}

OxmObject* newVector3D(script::Env env, double x, double y, double z, double w)
{
    Atom made = script::construct(env, script::global(env, classes::Vector3D::names::self),
                                  {script::toAtom(env, x), script::toAtom(env, y), script::toAtom(env, z),
                                   script::toAtom(env, w)});
    return atomPointer<OxmObject>(made);
}

Matrix3DObject* newMatrix3D(script::Env env, const render::Matrix44& m)
{
    Atom made = script::construct(env, script::global(env, classes::Matrix3D::names::self));
    auto* matrix = atomPointer<Matrix3DObject>(made);
    // Filled directly after a constructor call without arguments, which spares a detour through a
    // Vector of Numbers.
    matrix->matrix() = m;
    return matrix;
}

DoubleVectorObject* doubleVector(OxmObject* object) { return DoubleVectorObject::fromAtom(object->atom()); }

DoubleVectorObject* newDoubleVector(script::Env env, uint32_t length)
{
    auto* cls = static_cast<DoubleVectorClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::VectorDouble));
    return cls->newVector(length);
}

int orientationStyle(script::Env env, String* style)
{
    OxmCore* core = env.core();
    // Interning gives equal strings one shared String, so the pointer comparisons below compare
    // the text. The match is case-sensitive.
    String* interned = core->strings().internString(style);
    if (interned == core->strings().internConstantString("eulerAngles"))
        return 1;
    if (interned == core->strings().internConstantString("axisAngle"))
        return 2;
    if (interned == core->strings().internConstantString("quaternion"))
        return 3;
    // Has to raise, since no style number is left to return here.
    env.toplevel()->throwError(kInvalidOrientation, style);
}

float clampedPercent(double percent)
{
    // Both tests are false for NaN, which is why it passes through. -0.5 gives 0 and 1.5 gives 1.
    if (percent < 0)
        percent = 0;
    else if (percent > 1)
        percent = 1;
    return float(percent);
}

} // namespace qorex::scriptblocks::player::geom3d
