// zolvo.geom.Matrix3D: a column-major 4x4 matrix in pixels; "A x B" applies B
// first. Every mutation is pushed to the display node the matrix belongs to.

#include "scriptblocks/player/classes/Matrix3D.h"

#include "player/geom/script/Geometry3D.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/Vector3D.h"

#include "vm/builtins/vector/VectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

using namespace geom3d;

namespace {

// When the running code has this bit, get_determinant uses M3::determinant, otherwise
// M3::legacyDeterminant.
constexpr uint32_t kCurrentDeterminant = 0x200;
// When the running code has this bit, rotation() normalizes the axis first; without it the axis is
// used at the length given.
constexpr uint32_t kNormalizeRotationAxis = 0x2000;
// The highest start index copyRawDataTo accepts, 2^28 - 1; below it, index + 16 cannot wrap around
// in 32 bits.
constexpr uint32_t kMaxRawIndex = 268435455;
constexpr double kDegreesToRadians = 0.017453292519943295;
// The constant above rounded to float, about 1.4e-10 smaller. prependRotation uses it when there
// is a pivot.
constexpr double kDegreesToRadiansFloat = 0.01745329238474369;

// R for a rotation about 'axis' by 'radians', about 'pivot' when given.
render::Matrix44 rotation(script::Env env, double radians, OxmObject* axis, OxmObject* pivot)
{
    float a[3];
    readXYZ(axis, a);
    if (hasCompatibilityBit(env, kNormalizeRotationAxis)) {
        render::Float4 v {a[0], a[1], a[2], 0.0f};
        M3::normalizeVector(v);
        a[0] = v.x;
        a[1] = v.y;
        a[2] = v.z;
    }
    render::Matrix44 r;
    if (!pivot) {
        M3::axisAngleRotation(r, radians, a, M3::kSet);
        return r;
    }
    float p[3];
    readXYZ(pivot, p);
    // Moves the pivot to the origin, rotates, then moves it back, so the pivot itself stays where
    // it is. M3::kSet overwrites r, while mode 0 adds the step after what r already does; the
    // three calls must keep this order.
    M3::makeTranslation(r, -p[0], -p[1], -p[2], M3::kSet);
    M3::axisAngleRotation(r, radians, a, 0);
    M3::makeTranslation(r, p[0], p[1], p[2], 0);
    return r;
}

void checkScale(script::Env env, double x, double y, double z)
{
    // A zero factor would flatten an axis and leave the matrix without an inverse. The test is on
    // the doubles, before they are narrowed to float.
    if (x == 0 || y == 0 || z == 0)
        throwArgumentError(env, kZeroScale);
}

// The 16 values of 'v' from 'index' on, in storage order or row by row.
void writeRaw(const render::Matrix44& m, DoubleVectorObject* v, uint32_t index, bool transposed)
{
    for (int i = 0; i < 16; ++i) {
        // Transposed, the indices 0, 1, 2, 3, 4 map to 0, 4, 8, 12, 1, so a row of the
        // column-major matrix comes out as four neighbouring values.
        int from = transposed ? (i % 4) * 4 + i / 4 : i;
        v->setAt(index + uint32_t(i), double(m[from]));
    }
}

void readRaw(render::Matrix44& m, DoubleVectorObject* v, uint32_t index, bool transposed)
{
    for (int i = 0; i < 16; ++i) {
        // The same mapping as in writeRaw. It is its own inverse, so data written and read back
        // with the same flag lands where it came from.
        int to = transposed ? (i % 4) * 4 + i / 4 : i;
        m[to] = float(v->getAt(index + uint32_t(i)));
    }
}

// Also serves as the check for column numbers. The argument is unsigned, so the upper bound is
// enough.
uint32_t checkedRow(script::Env env, uint32_t row)
{
    if (row > 3)
        throwArgumentError(env, kInvalidParameter);
    return row;
}

void writeVector(OxmObject* v, float x, float y, float z, float w)
{
    Vector3DSlots::set_x(v, x);
    Vector3DSlots::set_y(v, y);
    Vector3DSlots::set_z(v, z);
    Vector3DSlots::set_w(v, w);
}

// The look-at matrix N of 'at' (default (0, 1, 0)) and 'up' (default (0, 0, 1)).
bool lookAtOf(render::Matrix44& n, OxmObject* at, OxmObject* up)
{
    float a[3];
    float u[3];
    readLookAtVectors(at, up, a, u);
    // Mode 0 builds on what n holds, so n must start as the identity. When the result is false, n
    // is not to be used.
    M3::copy(n, M3::identity());
    return M3::lookAt(n, a, u, 0);
}

constexpr float kDownHint[3] = {0.0f, -1.0f, 0.0f};

} // namespace

void Matrix3DBodies::instanceInit(script::Env env, Matrix3DObject* self, OxmObject* v)
{
    geom::constructObject(env, self);
    DoubleVectorObject* values = v ? doubleVector(v) : nullptr;
    // A vector of any other length is ignored without an error, and the matrix keeps the value it
    // was constructed with.
    if (values && values->length() == 16) {
        double raw[16];
        for (uint32_t i = 0; i < 16; ++i)
            raw[i] = values->getAt(i);
        M3::fromDoubles(self->matrix(), raw);
    }
}

Matrix3DObject* Matrix3DBodies::clone(script::Env env, Matrix3DObject* self) { return newMatrix3D(env, self->matrix()); }

void Matrix3DBodies::copyToMatrix3D(script::Env env, Matrix3DObject* self, Matrix3DObject* dest)
{
    requireParameter(env, dest, "dest")->matrix() = self->matrix();
    // The changed matrix is 'dest', so it is the one pushed; this object stays as it was.
    dest->push();
}

void Matrix3DBodies::copyFrom(script::Env env, Matrix3DObject* self, Matrix3DObject* sourceMatrix3D)
{
    self->matrix() = requireParameter(env, sourceMatrix3D, "source")->matrix();
    self->push();
}

OxmObject* Matrix3DBodies::get_rawData(script::Env env, Matrix3DObject* self)
{
    // A fresh copy on each read: changing its elements does not reach the matrix until the vector
    // is assigned back.
    DoubleVectorObject* v = newDoubleVector(env, 16);
    writeRaw(self->matrix(), v, 0, false);
    return v;
}

void Matrix3DBodies::set_rawData(script::Env env, Matrix3DObject* self, OxmObject* v)
{
    DoubleVectorObject* values = v ? doubleVector(v) : nullptr;
    // Null or a wrong length leaves the matrix alone and raises nothing.
    if (!values || values->length() != 16)
        return;
    double raw[16];
    for (uint32_t i = 0; i < 16; ++i)
        raw[i] = values->getAt(i);
    // Without an owner there is no node to update, so singular values are accepted here and the
    // check below is skipped.
    if (!self->owner()) {
        M3::fromDoubles(self->matrix(), raw);
        return;
    }
    // Kept because fromDoubles writes in place and the determinant is taken from the resulting
    // floats. Sixteen zeros on an owned matrix give determinant 0: the old matrix is restored and
    // the error raised before anything is pushed.
    render::Matrix44 old = self->matrix();
    M3::fromDoubles(self->matrix(), raw);
    if (M3::determinant(self->matrix()) == 0.0f) {
        self->matrix() = old;
        throwArgumentError(env, kSingularRawMatrix);
    }
    self->push();
}

void Matrix3DBodies::append(script::Env env, Matrix3DObject* self, Matrix3DObject* lhs)
{
    // M3::multiply takes the transform applied first as its first operand, so 'lhs' acts after
    // this matrix. The output is also an operand here.
    M3::multiply(self->matrix(), self->matrix(), requireParameter(env, lhs, "lhs")->matrix());
    self->push();
}

void Matrix3DBodies::prepend(script::Env env, Matrix3DObject* self, Matrix3DObject* rhs)
{
    // The operands are swapped compared with append: 'rhs' acts first, then this matrix.
    M3::multiply(self->matrix(), requireParameter(env, rhs, "rhs")->matrix(), self->matrix());
    self->push();
}

bool Matrix3DBodies::invert(script::Env, Matrix3DObject* self)
{
    // A matrix that cannot be inverted is reported by the result alone; nothing is pushed.
    if (!M3::invert(self->matrix()))
        return false;
    self->push();
    return true;
}

void Matrix3DBodies::identity(script::Env, Matrix3DObject* self)
{
    M3::copy(self->matrix(), M3::identity());
    self->push();
}

void Matrix3DBodies::transpose(script::Env, Matrix3DObject* self)
{
    M3::transpose(self->matrix());
    self->push();
}

double Matrix3DBodies::get_determinant(script::Env env, Matrix3DObject* self)
{
    // The flags of the calling code decide, so the same matrix can answer differently to two
    // callers.
    return hasCompatibilityBit(env, kCurrentDeterminant) ? M3::determinant(self->matrix())
                                                         : M3::legacyDeterminant(self->matrix());
}

OxmObject* Matrix3DBodies::get_position(script::Env env, Matrix3DObject* self)
{
    const render::Matrix44& m = self->matrix();
    // In column-major order the translation is the fourth column, elements 12 to 14.
    return newVector3D(env, m[12], m[13], m[14], 0);
}

void Matrix3DBodies::set_position(script::Env, Matrix3DObject* self, OxmObject* pos)
{
    // Null is ignored here, unlike the vector arguments of most other methods, which raise.
    if (!pos)
        return;
    float p[3];
    readXYZ(pos, p);
    for (int i = 0; i < 3; ++i)
        self->matrix()[12 + i] = p[i];
    self->push();
}

void Matrix3DBodies::appendTranslation(script::Env, Matrix3DObject* self, double x, double y, double z)
{
    // A translation applied last only shifts the result, so with a bottom row of 0, 0, 0, 1 adding
    // to the fourth column equals a full multiplication.
    render::Matrix44& m = self->matrix();
    m[12] += float(x);
    m[13] += float(y);
    m[14] += float(z);
    self->push();
}

void Matrix3DBodies::prependTranslation(script::Env, Matrix3DObject* self, double x, double y, double z)
{
    render::Matrix44 t;
    M3::makeTranslation(t, float(x), float(y), float(z), M3::kSet);
    // A translation applied first passes through the matrix's own scale and rotation, so it has to
    // be multiplied in: under a scale of 2, moving x by 5 adds 10 to element 12.
    M3::multiply(self->matrix(), t, self->matrix());
    self->push();
}

void Matrix3DBodies::appendScale(script::Env env, Matrix3DObject* self, double xScale, double yScale, double zScale)
{
    checkScale(env, xScale, yScale, zScale);
    // Mode 0 applies the scale after the existing transform, so the translation is scaled too:
    // element 12 at 10 with an xScale of 2 becomes 20.
    M3::makeScale(self->matrix(), float(xScale), float(yScale), float(zScale), 0);
    self->push();
}

void Matrix3DBodies::prependScale(script::Env env, Matrix3DObject* self, double xScale, double yScale, double zScale)
{
    checkScale(env, xScale, yScale, zScale);
    render::Matrix44 s;
    M3::makeScale(s, float(xScale), float(yScale), float(zScale), M3::kSet);
    // With the scale applied first, the translation column stays as it is.
    M3::multiply(self->matrix(), s, self->matrix());
    self->push();
}

void Matrix3DBodies::appendRotation(script::Env env, Matrix3DObject* self, double degrees, OxmObject* axis,
                                    OxmObject* pivotPoint)
{
    requireParameter(env, axis, "axis");
    // With a pivot the degrees are rounded to float before the conversion; without one the whole
    // product is in double. Merging the two forms would change the last digits of results.
    double radians = pivotPoint ? double(float(degrees)) * kDegreesToRadians : degrees * kDegreesToRadians;
    render::Matrix44 r = rotation(env, radians, axis, pivotPoint);
    M3::multiply(self->matrix(), self->matrix(), r);
    self->push();
}

void Matrix3DBodies::prependRotation(script::Env env, Matrix3DObject* self, double degrees, OxmObject* axis,
                                     OxmObject* pivotPoint)
{
    requireParameter(env, axis, "axis");
    // Here a pivot selects the float-rounded factor and leaves the degrees in double, so the
    // rounding differs from appendRotation.
    double radians = pivotPoint ? degrees * kDegreesToRadiansFloat : degrees * kDegreesToRadians;
    render::Matrix44 r = rotation(env, radians, axis, pivotPoint);
    M3::multiply(self->matrix(), r, self->matrix());
    self->push();
}

OxmObject* Matrix3DBodies::transformVector(script::Env env, Matrix3DObject* self, OxmObject* v)
{
    float p[3];
    // Only x, y and z are read; the w of the input has no influence.
    readXYZ(requireParameter(env, v, "vector"), p);
    render::Float4 out;
    M3::transformPoint(self->matrix(), out, p);
    return newVector3D(env, out.x, out.y, out.z, out.w);
}

OxmObject* Matrix3DBodies::deltaTransformVector(script::Env env, Matrix3DObject* self, OxmObject* v)
{
    float p[3];
    readXYZ(requireParameter(env, v, "vector"), p);
    const render::Matrix44& m = self->matrix();
    render::Float4 out;
    M3::transformPoint(m, out, p);
    // transformPoint includes the translation, and subtracting the fourth column takes it out
    // again. With a pure translation by 10 in x, (1, 2, 3) becomes (11, 2, 3) and then (1, 2, 3)
    // with w 0.
    return newVector3D(env, out.x - m[12], out.y - m[13], out.z - m[14], out.w - m[15]);
}

void Matrix3DBodies::transformVectors(script::Env env, Matrix3DObject* self, OxmObject* vin, OxmObject* vout)
{
    DoubleVectorObject* in = doubleVector(requireParameter(env, vin, "vin"));
    DoubleVectorObject* out = doubleVector(requireParameter(env, vout, "vout"));
    // Only whole triples count: 8 numbers give n = 2 and the last two are ignored.
    uint32_t n = in->length() / 3;
    // The output only ever grows; elements beyond 3 * n keep their values.
    if (out->length() < 3 * n)
        out->setLength(3 * n);
    if (in->length() < 3)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        // Each triple is read completely before its place is written, so 'vin' and 'vout' may be
        // the same vector.
        double triple[3] = {in->getAt(3 * i), in->getAt(3 * i + 1), in->getAt(3 * i + 2)};
        M3::transformTriples(self->matrix(), triple, triple, 1);
        for (uint32_t k = 0; k < 3; ++k)
            out->setAt(3 * i + k, triple[k]);
    }
}

OxmObject* Matrix3DBodies::decompose(script::Env env, Matrix3DObject* self, String* orientationStyle)
{
    // The qualification is needed because the parameter of the same name hides the function. An
    // unknown style raises before any work is done.
    int style = geom3d::orientationStyle(env, requireParameter(env, orientationStyle, "orientationStyle"));
    render::Float4 t {0, 0, 0, 0}, s {0, 0, 0, 0}, r {0, 0, 0, 0};
    render::Matrix44 rotationPart;
    M3::copy(rotationPart, M3::identity());
    M3::decompose(self->matrix(), t, rotationPart, s);
    if (style == 1) {
        M3::toEulerAngles(rotationPart, r);
        r.w = 0;
    } else {
        render::Float4 q;
        M3::toQuaternion(q, rotationPart, 0);
        if (style == 2) {
            render::Float4 axis {0, 0, 0, 0};
            float angle = 0;
            M3::quaternionToAxisAngle(q, axis, angle);
            // Axis-angle packs the axis into x, y, z and the angle into w, the layout recompose
            // expects for this style.
            r = {axis.x, axis.y, axis.z, angle};
        } else {
            r = q;
        }
    }
    auto* vectors = static_cast<VectorClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Vector));
    auto* vector3D = atomPointer<ClassClosure>(script::global(env, classes::Vector3D::names::self));
    OxmObject* result = vectors->newVector(vector3D, 0);
    // The order is translation, rotation, scale, and recompose reads its components in that order.
    Atom parts[3] = {newVector3D(env, t.x, t.y, t.z, 0)->atom(), newVector3D(env, r.x, r.y, r.z, r.w)->atom(),
                     newVector3D(env, s.x, s.y, s.z, 0)->atom()};
    // The vector starts empty and grows by one with each index, so the parts must be stored in
    // ascending order.
    for (uint32_t i = 0; i < 3; ++i)
        result->setUintProperty(i, parts[i]);
    return result;
}

bool Matrix3DBodies::recompose(script::Env env, Matrix3DObject* self, OxmObject* components, String* orientationStyle)
{
    requireParameter(env, components, "components");
    int style = geom3d::orientationStyle(env, requireParameter(env, orientationStyle, "orientationStyle"));
    if (components->getLengthProperty() < 3)
        return false;
    OxmObject* parts[3];
    for (uint32_t i = 0; i < 3; ++i) {
        Atom a = components->getUintProperty(i);
        // A null or non-object element ends the call with false; the matrix has not been touched
        // at this point.
        parts[i] = isObjectAtom(a) ? atomPointer<OxmObject>(a) : nullptr;
        if (!parts[i])
            return false;
    }
    render::Float4 t = readVector(parts[0]), q = readVector(parts[1]), s = readVector(parts[2]);
    render::Matrix44 r;
    if (style == 2) {
        M3::normalizeVector(q);
        const float axis[3] = {q.x, q.y, q.z};
        M3::axisAngleRotation(r, q.w, axis, M3::kSet);
    } else if (style == 3) {
        // The squared length must be 1 to within 0.00001: (0, 0, 0, 2) gives 4 and raises. The
        // negated range test also rejects NaN, which would pass a plain "less than or greater
        // than" test.
        float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        if (!(n >= 0.99999f && n <= 1.00001f))
            throwArgumentError(env, kInvalidParameter);
        M3::fromQuaternion(r, q, M3::kSet);
    } else {
        M3::copy(r, M3::identity());
        // Each prepended rotation acts before those already in r, so adding z, y, x in this order
        // makes points turn about x first, then y, then z.
        M3::prependAxisRotation(r, 2, q.z);
        M3::prependAxisRotation(r, 1, q.y);
        M3::prependAxisRotation(r, 0, q.x);
    }
    render::Matrix44& m = self->matrix();
    // Replaces the old matrix with scale, then rotation, then translation. With scale 2, no
    // rotation and translation 10, x = 1 ends at 12; translating earlier would scale the offset as
    // well.
    M3::makeScale(m, s.x, s.y, s.z, M3::kSet);
    M3::multiply(m, m, r);
    M3::makeTranslation(m, t.x, t.y, t.z, 0);
    self->push();
    return true;
}

void Matrix3DBodies::pointAt(script::Env env, Matrix3DObject* self, OxmObject* pos, OxmObject* at, OxmObject* up)
{
    float target[3];
    readXYZ(requireParameter(env, pos, "position"), target);
    render::Matrix44& m = self->matrix();
    // lookAt changes m in place, and either of the two steps can fail, so the original is kept to
    // put back. A failure ends quietly without a push.
    render::Matrix44 saved = m;
    render::Matrix44 n;
    if (!M3::lookAt(m, target, kDownHint, 0) || !lookAtOf(n, at, up)) {
        m = saved;
        return;
    }
    // For a pure rotation the transpose is the inverse, so the multiplication below undoes the
    // turn described by 'at' and 'up' before m is applied.
    M3::transpose(n);
    M3::multiply(m, n, m);
    self->push();
}

void Matrix3DBodies::interpolateTo(script::Env env, Matrix3DObject* self, Matrix3DObject* toMat, double percent)
{
    // Only this matrix changes; 'toMat' is read as the end point. The percentage is limited to
    // 0..1 first, so nothing is extrapolated.
    M3::interpolate(self->matrix(), requireParameter(env, toMat, "toMat")->matrix(), clampedPercent(percent));
    self->push();
}

void Matrix3DBodies::copyRawDataTo(script::Env env, Matrix3DObject* self, OxmObject* vector, uint32_t index,
                                   bool transpose)
{
    DoubleVectorObject* v = doubleVector(requireParameter(env, vector, "dest"));
    if (index > kMaxRawIndex)
        throwArgumentError(env, kInvalidParameter);
    // Grows the vector just far enough: index 4 needs a length of 20. A longer vector keeps its
    // length and its other elements.
    if (v->length() < index + 16)
        v->setLength(index + 16);
    writeRaw(self->matrix(), v, index, transpose);
}

void Matrix3DBodies::copyRawDataFrom(script::Env env, Matrix3DObject* self, OxmObject* vector, uint32_t index,
                                     bool transpose)
{
    DoubleVectorObject* v = doubleVector(requireParameter(env, vector, "source"));
    // The first test protects the unsigned subtraction, which would wrap for index 12 in a vector
    // of 10. Subtracting also avoids index + 16, which could overflow for a very large index.
    // Unlike copyRawDataTo, a short vector is an error here.
    if (index >= v->length() || v->length() - index < 16)
        throwArgumentError(env, kInvalidParameter);
    readRaw(self->matrix(), v, index, transpose);
    self->push();
}

void Matrix3DBodies::copyRowTo(script::Env env, Matrix3DObject* self, uint32_t row, OxmObject* vector3D)
{
    requireParameter(env, vector3D, "vector3D");
    uint32_t r = checkedRow(env, row);
    const render::Matrix44& m = self->matrix();
    // Elements of a row lie four apart: row 1 is 1, 5, 9, 13.
    writeVector(vector3D, m[r], m[r + 4], m[r + 8], m[r + 12]);
}

void Matrix3DBodies::copyColumnTo(script::Env env, Matrix3DObject* self, uint32_t column, OxmObject* vector3D)
{
    requireParameter(env, vector3D, "vector3D");
    // A column is four neighbouring elements: column 2 starts at 8 and ends at 11.
    uint32_t c = 4 * checkedRow(env, column);
    const render::Matrix44& m = self->matrix();
    writeVector(vector3D, m[c], m[c + 1], m[c + 2], m[c + 3]);
}

void Matrix3DBodies::copyRowFrom(script::Env env, Matrix3DObject* self, uint32_t row, OxmObject* vector3D)
{
    requireParameter(env, vector3D, "vector3D");
    uint32_t r = checkedRow(env, row);
    render::Float4 v = readVector(vector3D);
    const float values[4] = {v.x, v.y, v.z, v.w};
    // All four values are replaced, so the vector's w ends up in the matrix too, in the fourth
    // column.
    for (uint32_t k = 0; k < 4; ++k)
        self->matrix()[int(r + 4 * k)] = values[k];
    self->push();
}

void Matrix3DBodies::copyColumnFrom(script::Env env, Matrix3DObject* self, uint32_t column, OxmObject* vector3D)
{
    requireParameter(env, vector3D, "vector3D");
    // Multiplied by 4 only after the check, which is made on the column number itself.
    uint32_t c = 4 * checkedRow(env, column);
    render::Float4 v = readVector(vector3D);
    const float values[4] = {v.x, v.y, v.z, v.w};
    for (uint32_t k = 0; k < 4; ++k)
        self->matrix()[int(c + k)] = values[k];
    self->push();
}

Matrix3DObject* Matrix3DBodies::static_interpolate(script::Env env, Matrix3DClass*, Matrix3DObject* thisMat,
                                            Matrix3DObject* toMat, double percent)
{
    requireParameter(env, thisMat, "fromMat");
    requireParameter(env, toMat, "toMat");
    // Starts from a copy of 'thisMat' and interpolates that, so both arguments stay unchanged and
    // neither needs a push.
    Matrix3DObject* result = newMatrix3D(env, thisMat->matrix());
    M3::interpolate(result->matrix(), toMat->matrix(), clampedPercent(percent));
    return result;
}

} // namespace qorex::scriptblocks::player
