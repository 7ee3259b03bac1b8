// Decomposition into translation, rotation, shear and scale, the Euler
// angles of a rotation, the scale check and lookAt.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>

namespace render::Matrix3DMath {

namespace {

// Splits a matrix into translation, rotation, shear and scale, and rebuilds one from such parts.
// decompose does the core work by making the columns orthogonal one after another;
// decomposeWithShear adds what that step removed as two shear matrices, and the Euler, scale-check
// and lookAt functions build on these two. A return of 0 means refusal, and the output arguments
// are then left unwritten.
Float4 column(const Matrix44& m, int c)
{
    return { m[4 * c], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3] };
}

void setColumn(Matrix44& m, int c, const Float4& v)
{
    m[4 * c] = v.x;
    m[4 * c + 1] = v.y;
    m[4 * c + 2] = v.z;
    m[4 * c + 3] = v.w;
}

float dot4(const Float4& a, const Float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float dot3(const Float4& a, const Float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float4 cross(const Float4& a, const Float4& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f };
}

// v / |v| (all four entries) into 'out'; returns |v| snapped to 1 when
// within 0.001 of it.
float unitColumn(const Float4& v, Float4& out)
{
    const float sum = v.x * v.x + v.y * v.y + v.z * v.z;
    float s = sum > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(sum))) : 0.0f;
    // A zero length makes g infinite; decompose turns away a zero determinant before it gets here.
    const float g = 1.0f / s;
    out = { v.x * g, v.y * g, v.z * g, v.w * g };
    // Only the returned length is snapped. A column of length 1.0005 is still divided by 1.0005,
    // but its scale is reported as 1.
    if (s - 1.0f < 0.001f && 1.0f - s < 0.001f)
        s = 1.0f;
    return s;
}

// The identity plus factor * (col r[j] times 'vec') in the upper-left 3x3.
void shearOf(Matrix44& out, const Float4& vec, const Float4& r, float factor)
{
    // The result moves a point p by factor * vec * dot(r, p). The ones must be added after
    // scaleAxes, or the factor would scale the identity part too.
    const float b[3] = { r.x, r.y, r.z };
    outerProduct(out, vec, b);
    scaleAxes(out, factor, factor, factor, 0);
    out[0] += 1.0f;
    out[5] += 1.0f;
    out[10] += 1.0f;
}

} // namespace

int decompose(const Matrix44& m, Float4& translation, Matrix44& rotation, Float4& scale)
{
    // The determinant of the upper-left 3x3. Only an exact zero is refused, so nearly flat
    // matrices go on.
    const float d = m[0] * (m[5] * m[10] - m[6] * m[9]) + m[1] * (m[6] * m[8] - m[4] * m[10])
        + m[2] * (m[4] * m[9] - m[5] * m[8]);
    if (d == 0.0f)
        return 0;
    translation = { m[12], m[13], m[14], 0.0f };

    Float4 c0, c1, c2;
    const float sx = unitColumn(column(m, 0), c0);
    Float4 v = column(m, 1);
    // Removes from column 1 its part along c0. Columns (2, 0, 0) and (3, 4, 0) give sx = 2, k = 3,
    // a remainder of (0, 4, 0) and so sy = 4.
    float k = dot4(v, c0);
    const float sy = unitColumn({ v.x - k * c0.x, v.y - k * c0.y, v.z - k * c0.z, v.w - k * c0.w }, c1);
    v = column(m, 2);
    k = dot4(v, c0);
    const float k1 = dot4(v, c1);
    float sz = unitColumn({ v.x - k * c0.x - k1 * c1.x, v.y - k * c0.y - k1 * c1.y, v.z - k * c0.z - k1 * c1.z,
                            v.w - k * c0.w - k1 * c1.w },
                          c2);
    // About +1 for a right-handed basis and -1 for a mirrored one. A mirror on any axis is moved
    // into z: flipping both sz and c2 makes the basis a rotation while their product stays the
    // same.
    const float hand = dot3(c0, cross(c1, c2));
    if (hand + 1.0f < 1e-5f && -1.0f - hand < 1e-5f) {
        sz = -sz;
        c2.x = -c2.x;
        c2.y = -c2.y;
        c2.z = -c2.z;
    }
    setColumn(rotation, 0, c0);
    setColumn(rotation, 1, c1);
    setColumn(rotation, 2, c2);
    setColumn(rotation, 3, { 0.0f, 0.0f, 0.0f, 1.0f });
    scale.x = sx;
    scale.y = sy;
    scale.z = sz;
    return 1;
}

int decomposeWithShear(const Matrix44& m, Float4& translation, Matrix44& hz, Matrix44& hxy, Matrix44& rotation,
                       Float4& scale)
{
    // Starts from the caller's scale because decompose does not set w; the final copy then leaves
    // scale.w as it was.
    Float4 t, s = scale;
    Matrix44 r;
    if (!decompose(m, t, r, s))
        return 0;
    const Float4 r0 = column(r, 0), r1 = column(r, 1), r2 = column(r, 2);
    // Puts back the part of column 1 that lay along r0, relative to sy. In the example of columns
    // (2, 0, 0) and (3, 4, 0) the factor is 3 / 4.
    shearOf(hxy, r0, r1, dot4(r0, column(m, 1)) / s.y);

    const Float4 m2 = column(m, 2);
    const float p = dot4(m2, r1), e = dot4(m2, r0);
    const float q = static_cast<float>(std::sqrt(static_cast<double>(p * p + e * e))) / s.z;
    // Without any part of column 2 along r0 or r1 there is no direction to normalise, and g below
    // would divide by zero.
    if (q == 0.0f) {
        hz = identity();
    } else {
        const float g = 1.0f / (s.z * q);
        // The unit direction of the shear. q keeps the sign of s.z, so q * w is the removed part
        // of column 2 divided by s.z.
        const Float4 w = { g * (r1.x * p + r0.x * e), g * (r1.y * p + r0.y * e), g * (r1.z * p + r0.z * e), 0.0f };
        shearOf(hz, w, r2, q);
    }
    translation = t;
    rotation = r;
    scale = s;
    return 1;
}

void toEulerAngles(const Matrix44& rotation, Float4& out)
{
    const Matrix44& m = rotation;
    // The angles describe a rotation about x, then y, then z, with the signs of axisRotation,
    // where entry 2 of the y rotation is minus the sine.
    const float ry = static_cast<float>(-std::asin(static_cast<double>(m[2])));
    if (!std::isnan(std::fabs(std::cos(static_cast<double>(ry))))) {
        out.x = static_cast<float>(std::atan2(static_cast<double>(m[6]), static_cast<double>(m[10])));
        out.z = static_cast<float>(std::atan2(static_cast<double>(m[1]), static_cast<double>(m[0])));
    } else {
        out.x = static_cast<float>(std::atan2(static_cast<double>(m[4]), static_cast<double>(m[5])));
        out.z = 0.0f;
    }
    out.y = ry;
    out.w = 0.0f;
}

int eulerAnglesOf(const Matrix44& m, Float4& translation, Float4& angles, Float4& scale)
{
    Matrix44 r;
    if (!decompose(m, translation, r, scale))
        return 0;
    toEulerAngles(r, angles);
    return 1;
}

int checkScale(const Matrix44& m, float sx, float sy, float sz)
{
    const float ax = std::fabs(sx), ay = std::fabs(sy), az = std::fabs(sz);
    if (ax < 1e-5f || ay < 1e-5f || az < 1e-5f)
        return 0;
    // When all three factors exceed 1 the answer is yes without looking at m. Otherwise m must
    // decompose, and each scale it already has must reach 1e-5.
    if (ax > 1.0f && ay > 1.0f && az > 1.0f)
        return 1;
    Float4 t, s;
    Matrix44 r;
    if (!decompose(m, t, r, s))
        return 0;
    return std::fabs(s.x) >= 1e-5f && std::fabs(s.y) >= 1e-5f && std::fabs(s.z) >= 1e-5f;
}

int lookAt(Matrix44& m, const float target[3], const float hint[3], int)
{
    Float4 t, s;
    Matrix44 hz, hxy, r;
    if (!decomposeWithShear(m, t, hz, hxy, r, s))
        return 0;
    // A target exactly at the matrix's own position gives no direction to face.
    if (target[0] == t.x && target[1] == t.y && target[2] == t.z)
        return 0;
    // Points from the target back to the position, so the new z axis faces away from the target.
    Float4 d = { t.x - target[0], t.y - target[1], t.z - target[2], 0.0f };
    normalizeVector(d);
    Float4 side = cross({ hint[0], hint[1], hint[2], 0.0f }, d);
    normalizeVector(side);
    // normalizeVector leaves a zero vector alone, so this catches a hint parallel to d, whose
    // cross product vanishes.
    if (dot3(side, side) < 1e-5f)
        return 0;
    const Float4 up = cross(d, side);

    Matrix44 result = identity();
    setColumn(result, 0, side);
    setColumn(result, 1, up);
    setColumn(result, 2, d);
    // Each multiply adds a transform that acts after the earlier ones, giving translation * hz *
    // hxy * rotation * scale. scaleAxes comes last in the code because scaling the columns acts
    // first on a point.
    multiply(result, result, hxy);
    multiply(result, result, hz);
    Matrix44 translate;
    makeTranslation(translate, t.x, t.y, t.z, kSet);
    multiply(result, result, translate);
    scaleAxes(result, s.x, s.y, s.z, 0);
    m = result;
    return 1;
}

} // namespace render::Matrix3DMath
