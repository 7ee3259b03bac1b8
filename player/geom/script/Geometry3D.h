#pragma once
// What the compiled bodies of the zolvo.geom 3D classes share: parameter null
// checks (TypeError 2007 naming the parameter), the errors of the 3D classes,
// Vector3D values as floats, and new Vector3D, Matrix3D and Vector.<Number>
// results made through their classes.

#include "render/raster/matrix3d/Matrix3DMath.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/exec/script/Script.h"

#include <cstdint>

namespace qorex {
class Matrix3DObject;
class OxmObject;
class String;
}

namespace qorex::scriptblocks::player::geom3d {

// The matrix maths, as the bodies name it.
namespace M3 = render::Matrix3DMath;

enum ErrorId : int32_t {
    kInvalidParameter = 2004,
    kInvalidFieldOfView = 2182,
    kZeroScale = 2183,
    kInvalidFocalLength = 2186,
    kInvalidOrientation = 2187,
    kSingularRawMatrix = 2188,
};

// 'object' itself; TypeError 2007 naming 'parameter' when it is null.
template<class T>
T* requireParameter(script::Env env, T* object, const char* parameter);
void throwNullParameter(script::Env env, const char* parameter);

[[noreturn]] void throwArgumentError(script::Env env, int32_t id, String* detail = nullptr);

// The compatibility flags of the running code contain 'bit'.
bool hasCompatibilityBit(script::Env env, uint32_t bit);

// Vector3D's x, y, z, w rounded to float; and new Vector3D(x, y, z, w).
render::Float4 readVector(OxmObject* vector);
void readXYZ(OxmObject* vector, float out[3]);
// The target and up vectors of a look-at step: 'at' and 'up' read as
// readXYZ reads them, (0, 1, 0) and (0, 0, 1) where not given.
void readLookAtVectors(OxmObject* at, OxmObject* up, float a[3], float u[3]);
OxmObject* newVector3D(script::Env env, double x, double y, double z, double w);
// new Matrix3D() holding 'm'.
Matrix3DObject* newMatrix3D(script::Env env, const render::Matrix44& m);

// The Vector.<Number> behind a parameter of that type.
DoubleVectorObject* doubleVector(OxmObject* object);
DoubleVectorObject* newDoubleVector(script::Env env, uint32_t length);

// Orientation style 1 Euler angles, 2 axis-angle, 3 quaternion; Error 2187
// naming the string for any other.
int orientationStyle(script::Env env, String* style);

// 'percent' clamped to [0, 1] (NaN stays) and rounded to float.
float clampedPercent(double percent);

template<class T>
T* requireParameter(script::Env env, T* object, const char* parameter)
{
    if (!object)
        throwNullParameter(env, parameter);
    return object;
}

} // namespace qorex::scriptblocks::player::geom3d
