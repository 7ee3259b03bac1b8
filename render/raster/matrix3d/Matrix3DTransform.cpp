// Transforms of points and vectors by a Matrix44.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render::Matrix3DMath {

namespace {

// Coordinates arrive by value and the result is returned whole, so a caller may store it over its
// own input.
Float4 product(const Matrix44& m, float x, float y, float z, float w)
{
    return { m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
             m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w };
}

} // namespace

void transformVectors4(const Matrix44& m, Float4* out, const Float4* in, int count)
{
    for (int i = 0; i < count; ++i) {
        // The element is read whole before out[i] is written. Arrays that overlap shifted by one
        // element would read results as input.
        const Float4 v = in[i];
        out[i] = product(m, v.x, v.y, v.z, v.w);
    }
}

void transformPoint(const Matrix44& m, Float4& out, const float in[3])
{
    out = product(m, in[0], in[1], in[2], 1.0f);
}

void projectPoint(const Matrix44& m, Float4& out, const float in[3])
{
    out = product(m, in[0], in[1], in[2], 1.0f);
    // A zero w leaves x and y undivided. z and w keep their values from before the division in
    // either case.
    if (out.w != 0.0f) {
        const float g = 1.0f / out.w;
        out.x *= g;
        out.y *= g;
    }
}

void transformPoints(const Matrix44& m, const void* in, int strideBytes, int count, Float4* out)
{
    const auto* bytes = static_cast<const unsigned char*>(in);
    for (int i = 0; i < count; ++i) {
        float p[3];
        // The copy puts no alignment demand on the input, and the stride may step over other data
        // between points. Widening i first keeps the offset from overflowing int on 64-bit
        // platforms.
        std::memcpy(p, bytes + static_cast<std::ptrdiff_t>(i) * strideBytes, sizeof p);
        transformPoint(m, out[i], p);
    }
}

void transformTriples(const Matrix44& m, const double* in, double* out, int count)
{
    double e[16];
    for (int i = 0; i < 16; ++i)
        e[i] = m[i];
    for (int i = 0; i < count; ++i) {
        // All three inputs are read before the first output is stored, which is what allows
        // working in place.
        const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        out[3 * i] = e[12] + (e[0] * x + e[4] * y + e[8] * z);
        out[3 * i + 1] = e[13] + (e[1] * x + e[5] * y + e[9] * z);
        out[3 * i + 2] = e[14] + (e[2] * x + e[6] * y + e[10] * z);
    }
}

namespace {

Float4 projectedWithW(const Matrix44& m, const Matrix44* projection, float x, float y, float z)
{
    Matrix44 full = m;
    // The projection is applied after m; multiply lets full be its own destination.
    if (projection)
        multiply(full, m, *projection);
    Float4 p = product(full, x, y, z, 1.0f);
    // z is divided too, unlike in projectPoint, because the three-component overload rounds it as
    // well.
    if (p.w != 0.0f) {
        const float g = 1.0f / p.w;
        p.x *= g;
        p.y *= g;
        p.z *= g;
    }
    return p;
}

// Nearest, ties to even; saturated, and 0 for NaN.
int32_t nearest(float v)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(static_cast<double>(v));
    // Only NaN differs from itself. It has to leave here, as it would fail both range tests and
    // reach a cast that is undefined for it.
    if (!(r == r))
        return 0;
    if (r >= 2147483647.0)
        return INT32_MAX;
    if (r <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace

void projectToIntegers(const Matrix44& m, const Matrix44* projection, const int32_t in[2], int32_t out[2])
{
    // The point lies in the plane z = 0. Integers beyond 2^24 may round on the way to float:
    // 16777217 becomes 16777216.
    const Float4 p = projectedWithW(m, projection, static_cast<float>(in[0]), static_cast<float>(in[1]), 0.0f);
    out[0] = nearest(p.x);
    out[1] = nearest(p.y);
}

void projectToIntegers(const Matrix44& m, const Matrix44* projection, const float in[3], int32_t out[3])
{
    const Float4 p = projectedWithW(m, projection, in[0], in[1], in[2]);
    out[0] = nearest(p.x);
    out[1] = nearest(p.y);
    out[2] = nearest(p.z);
}

} // namespace render::Matrix3DMath
