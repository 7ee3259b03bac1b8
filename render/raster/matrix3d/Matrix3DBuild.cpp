// The builders and the elementwise operations of Matrix3DMath.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>
#include <cstring>

namespace render::Matrix3DMath {

// Builds 4x4 float matrices and combines them with an existing one. Storage is by column: row r of
// column c is m[4 * c + r], with translation in entries 12 to 14. Most builders fill a local
// matrix and pass it to applyMode, which either stores it or multiplies it in through multiply.
// The argument order of multiply decides which transform reaches a point first, so it matters
// throughout.
const Matrix44& identity()
{
    static const Matrix44 kIdentity = [] {
        Matrix44 m;
        setDiagonal(m, 1.0f);
        return m;
    }();
    return kIdentity;
}

// Any mode other than kSet appends: the built transform acts after the one in dst. If dst
// translates x by 5 and built scales by 2, then x = 1 maps to 12.
void applyMode(Matrix44& dst, const Matrix44& built, int mode)
{
    if (mode == kSet)
        dst = built;
    else
        multiply(dst, dst, built);
}

void multiply(Matrix44& dst, const Matrix44& a, const Matrix44& b)
{
    // The product is gathered in a temporary because callers pass dst as a or b as well; writing
    // in place would corrupt entries still to be read.
    Matrix44 t;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // In column-vector terms this is b * a, so a acts on a point first and b second.
            t[4 * c + r] = b[r] * a[4 * c] + b[4 + r] * a[4 * c + 1] + b[8 + r] * a[4 * c + 2]
                + b[12 + r] * a[4 * c + 3];
        }
    }
    dst = t;
}

void copy(Matrix44& dst, const Matrix44& src)
{
    std::memcpy(dst.m, src.m, sizeof dst.m);
}

void setDiagonal(Matrix44& m, float v)
{
    for (float& e : m.m)
        e = 0.0f;
    m[0] = m[5] = m[10] = m[15] = v;
}

void fromDoubles(Matrix44& m, const double values[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(values[i]);
}

void setValues(Matrix44& m, const float values[16], int mode)
{
    Matrix44 n;
    std::memcpy(n.m, values, sizeof n.m);
    applyMode(m, n, mode);
}

void fromMATRIX(Matrix44& m, const MATRIX& src, float zScale)
{
    float a, b, c, d;
    if (src.type == MATRIX::kFixed || src.type == MATRIX::kFixedInverse) {
        // The fixed forms hold 16.16 values, so 98304 becomes 1.5. The translation below is
        // converted without this factor.
        const float unit = 1.0f / 65536.0f;
        a = static_cast<float>(src.fx.a) * unit;
        b = static_cast<float>(src.fx.b) * unit;
        c = static_cast<float>(src.fx.c) * unit;
        d = static_cast<float>(src.fx.d) * unit;
    } else if (src.type == MATRIX::kFloat) {
        a = src.fl.a;
        b = src.fl.b;
        c = src.fl.c;
        d = src.fl.d;
    } else {
        // An unknown type leaves m as it was.
        return;
    }
    setDiagonal(m, 0.0f);
    m[0] = a;
    m[1] = b;
    m[4] = c;
    m[5] = d;
    m[10] = zScale;
    m[12] = static_cast<float>(src.tx);
    m[13] = static_cast<float>(src.ty);
    m[15] = 1.0f;
}

void transpose(Matrix44& m)
{
    for (int r = 0; r < 4; ++r) {
        // Starting at r + 1 visits each off-diagonal pair once; a full loop would swap every pair
        // back.
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[4 * c + r];
            m[4 * c + r] = m[4 * r + c];
            m[4 * r + c] = t;
        }
    }
}

void axisRotation(Matrix44& m, int axis, float angle, int mode)
{
    // An axis outside 0 to 2 leaves m unchanged, even with kSet.
    if (axis < 0 || axis > 2)
        return;
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    Matrix44 n = identity();
    // The angle is in radians, and a positive turn about axis 2 takes +x towards +y: a quarter
    // turn makes column 0 about (0, 1, 0).
    switch (axis) {
    case 0: n[5] = c; n[6] = s; n[9] = -s; n[10] = c; break;
    case 1: n[0] = c; n[2] = -s; n[8] = s; n[10] = c; break;
    default: n[0] = c; n[1] = s; n[4] = -s; n[5] = c; break;
    }
    applyMode(m, n, mode);
}

void prependAxisRotation(Matrix44& m, int axis, float angle)
{
    if (axis < 0 || axis > 2)
        return;
    Matrix44 r;
    axisRotation(r, axis, angle, kSet);
    // The reverse order to applyMode: the rotation acts before m, so the translation in m is not
    // rotated. This relies on multiply accepting its destination as b.
    multiply(m, r, m);
}

// The formula gives a rotation only for an axis of unit length, which the caller must supply. An
// angle of 0 yields the identity.
void axisAngleRotation(Matrix44& m, double angle, const float axis[3], int mode)
{
    const float x = axis[0], y = axis[1], z = axis[2];
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z;
    const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    Matrix44 n = identity();
    n[0] = static_cast<float>(xx + c * (1.0 - xx));
    n[5] = static_cast<float>(yy + c * (1.0 - yy));
    n[10] = static_cast<float>(zz + c * (1.0 - zz));
    n[1] = static_cast<float>(k * xy + s * z);
    n[4] = static_cast<float>(k * xy - s * z);
    n[2] = static_cast<float>(k * xz - s * y);
    n[8] = static_cast<float>(k * xz + s * y);
    n[6] = static_cast<float>(k * yz + s * x);
    n[9] = static_cast<float>(k * yz - s * x);
    applyMode(m, n, mode);
}

void makeScale(Matrix44& m, float sx, float sy, float sz, int mode)
{
    Matrix44 n = identity();
    n[0] = sx;
    n[5] = sy;
    n[10] = sz;
    applyMode(m, n, mode);
}

void makeTranslation(Matrix44& m, float tx, float ty, float tz, int mode)
{
    Matrix44 n = identity();
    n[12] = tx;
    n[13] = ty;
    n[14] = tz;
    applyMode(m, n, mode);
}

float makePerspective(Matrix44& m, float a, float b, double fieldOfView, int mode)
{
    // The cotangent of half the angle, in radians. For a right angle with a = 200 and b = 100, f
    // is about 1, n[5] about 2 and the return value about 200.
    const float f = static_cast<float>(std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2));
    Matrix44 n;
    setDiagonal(n, 0.0f);
    n[0] = f;
    n[5] = f * (a / b);
    n[10] = 1.0f;
    // Copies z into the resulting w, so the later divide by w shrinks x and y with depth.
    n[11] = 1.0f;
    applyMode(m, n, mode);
    return f * a;
}

// Scales the first three columns, so the scale acts before m and the translation stays put. A
// check value other than 1 skips the test; a failed test returns 0 with m untouched.
int scaleAxes(Matrix44& m, float sx, float sy, float sz, int check)
{
    if (check == 1 && !checkScale(m, sx, sy, sz))
        return 0;
    const float s[3] = { sx, sy, sz };
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            m[4 * c + r] *= s[c];
    }
    return 1;
}

Float4& normalizeVector(Float4& v)
{
    // The length comes from x, y and z alone, yet w is scaled with them. A zero length returns the
    // vector unchanged, avoiding a division by zero.
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 == 0.0f)
        return v;
    const float g = static_cast<float>(1.0 / std::sqrt(static_cast<double>(l2)));
    v.x *= g;
    v.y *= g;
    v.z *= g;
    v.w *= g;
    return v;
}

void outerProduct(Matrix44& out, const Float4& a, const float b[3])
{
    setDiagonal(out, 0.0f);
    for (int j = 0; j < 3; ++j) {
        // Row i of column j is a[i] * b[j]; a.w is not used.
        out[4 * j] = b[j] * a.x;
        out[4 * j + 1] = b[j] * a.y;
        out[4 * j + 2] = b[j] * a.z;
    }
    out[15] = 1.0f;
}

} // namespace render::Matrix3DMath
