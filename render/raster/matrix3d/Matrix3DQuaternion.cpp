// Quaternions of rotations, their interpolation and the interpolation of
// matrices.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>

namespace render::Matrix3DMath {

// Reads only the upper-left 3x3 and expects a pure rotation there, since scale is not removed
// first. One component comes from a square root and the other three are divided by it, so the
// branches pick one that is not near zero.
void toQuaternion(Float4& out, const Matrix44& m, int normalize)
{
    // Element at row r, column c.
    auto at = [&m](int r, int c) { return m[4 * c + r]; };
    float q[4];
    const float tr = m[0] + m[5] + m[10];
    if (tr > 0.0f) {
        const float r = static_cast<float>(std::sqrt(static_cast<double>(tr + 1.0f)));
        const float h = 0.5f / r;
        q[3] = r / 2.0f;
        q[0] = h * (m[6] - m[9]);
        q[1] = h * (m[8] - m[2]);
        q[2] = h * (m[1] - m[4]);
    } else {
        // The cyclic order of j and k keeps the signs right. A half turn about x has diagonal 1,
        // -1, -1: i is 0, r is 2 and the result is (1, 0, 0, 0).
        static constexpr int kNext[3] = { 1, 2, 0 };
        int i = m[5] > m[0] ? 1 : 0;
        if (m[10] > at(i, i))
            i = 2;
        const int j = kNext[i], k = kNext[j];
        const float r = static_cast<float>(std::sqrt(static_cast<double>(at(i, i) - (at(j, j) + at(k, k)) + 1.0f)));
        q[i] = r / 2.0f;
        const float h = r == 0.0f ? 0.0f : 0.5f / r;
        q[j] = h * (at(j, i) + at(i, j));
        q[k] = h * (at(k, i) + at(i, k));
        q[3] = h * (at(k, j) - at(j, k));
    }
    out = { q[0], q[1], q[2], q[3] };
    if (normalize == 1) {
        const float l2 = out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w;
        if (l2 != 0.0f && l2 != 1.0f) {
            const float l = static_cast<float>(std::sqrt(static_cast<double>(l2)));
            out = { out.x / l, out.y / l, out.z / l, out.w / l };
        }
    }
}

void fromQuaternion(Matrix44& m, const Float4& q, int mode)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix44 n;
    setDiagonal(n, 0.0f);
    // Holds for a unit q. About (0, 0, 0.7071, 0.7071), a quarter turn about z, gives n[1] = 1 and
    // n[4] = -1, taking x to y.
    n[0] = 1.0f - 2.0f * (y * y + z * z);
    n[1] = 2.0f * (x * y + w * z);
    n[2] = 2.0f * (x * z - w * y);
    n[4] = 2.0f * (x * y - w * z);
    n[5] = 1.0f - 2.0f * (x * x + z * z);
    n[6] = 2.0f * (y * z + w * x);
    n[8] = 2.0f * (x * z + w * y);
    n[9] = 2.0f * (y * z - w * x);
    n[10] = 1.0f - 2.0f * (x * x + y * y);
    n[15] = 1.0f;
    applyMode(m, n, mode);
}

void quaternionToAxisAngle(const Float4& q, Float4& axis, float& angle)
{
    const double a = 2.0 * std::acos(static_cast<double>(q.w));
    const float s = static_cast<float>(std::sin(a / 2.0));
    if (s == 0.0f) {
        axis = { 0.0f, 0.0f, 0.0f, 1.0f };
    } else {
        const float g = 1.0f / s;
        axis = { q.x * g, q.y * g, q.z * g, 1.0f };
    }
    angle = static_cast<float>(a);
}

void slerp(Float4& out, const Float4& q1, const Float4& q2In, float t)
{
    Float4 q2 = q2In;
    float d = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
    if (d < 0.0f) {
        q2 = { -q2.x, -q2.y, -q2.z, -q2.w };
        d = -d;
    }
    float a, b;
    // Above a dot product of 0.99 the sine nears zero, so the weights turn linear; this also keeps
    // a dot rounded past 1 away from acos. The linear result is not renormalised: at d = 0.99 and
    // t = 0.5 its length is about 0.9975.
    if (1.0 - static_cast<double>(d) > 0.01) {
        const double theta = std::acos(static_cast<double>(d));
        const double s = std::sin(theta);
        a = static_cast<float>(std::sin((1.0 - t) * theta) / s);
        b = static_cast<float>(std::sin(t * theta) / s);
    } else {
        a = 1.0f - t;
        b = t;
    }
    out = { q1.x * a + q2.x * b, q1.y * a + q2.y * b, q1.z * a + q2.z * b, q1.w * a + q2.w * b };
}

void interpolate(Matrix44& m, const Matrix44& target, float t)
{
    // Saved first because fromQuaternion overwrites all of m. For the same reason target must not
    // be m itself.
    const float from[3] = { m[12], m[13], m[14] };
    Float4 qm, qt, q;
    toQuaternion(qm, m, 1);
    toQuaternion(qt, target, 1);
    slerp(q, qm, qt, t);
    fromQuaternion(m, q, kSet);
    m[15] = 1.0f;
    for (int i = 0; i < 3; ++i)
        m[12 + i] = target[12 + i] * t + from[i] * (1.0f - t);
}

} // namespace render::Matrix3DMath
