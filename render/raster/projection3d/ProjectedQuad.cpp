// Projection, bounds and the texture map of a node's projected rectangle.
#include "render/raster/projection3d/ProjectedQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render::ProjectedQuad {

namespace M3 = Matrix3DMath;

namespace {

// Nearest, ties to even, saturated to the rectangle's range.
int32_t nearest(float v)
{
    // The limit of 2^30 leaves boundsPass room to add: the largest factor plus the largest
    // coordinate less one is 2^31 - 1, which still fits. A NaN would pass through the clamp, so
    // bounds runs finite before it comes here.
    const double r = std::nearbyint(static_cast<double>(v));
    return static_cast<int32_t>(std::clamp(r, -1073741824.0, 1073741824.0));
}

Float4 cross(const Float4& a, const Float4& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f };
}

float dot(const Float4& a, const Float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float4 scaled(const Float4& a, float s)
{
    return { a.x * s, a.y * s, a.z * s, 0.0f };
}

Float4 minus(const Float4& a, const Float4& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z, 0.0f };
}

bool finite(const Float4* v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z))
            return false;
    }
    return true;
}

float sourceScale(int32_t size)
{
    // A source 256 pixels wide gives 255 * 65536 = 16711680, so s = 1 lands on its last pixel in
    // 16.16. At 32767 the integer product is 2147352576, still inside int32. Sizes outside the
    // range get scale 1, which textureMap turns into a last position of 0.
    return size >= 2 && size <= 32767 ? static_cast<float>((size - 1) * 65536) : 1.0f;
}

} // namespace

void project(const Projection3D& p, Float4* vertices, int n)
{
    for (int i = 0; i < n; ++i) {
        // The input is copied out first because projectPoint writes its result into the same
        // vertex.
        const float in[3] = { vertices[i].x, vertices[i].y, vertices[i].z };
        M3::projectPoint(p.projection, vertices[i], in);
    }
}

// Needs at least one vertex, as the first one seeds the range.
uint32_t boundsPass(const Float4* vertices, int n, SRECT& out, Projection3D& p)
{
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
        p.minDepth = std::min(p.minDepth, vertices[i].z);
        p.maxDepth = std::max(p.maxDepth, vertices[i].z);
    }
    // Masking with -r rounds down to a multiple of r only when r is a power of two. With r = 4, a
    // range of 5.3 to 9.2 becomes 5 & -4 = 4 and (4 + 9 - 1) & -4 = 12, and a minimum of -5
    // becomes -8. The floor of 1 keeps the mask from being 0, which would collapse the bounds to
    // nothing.
    const int32_t r = std::max<int32_t>(1, nearest(p.aaFactor));
    out.xmin = nearest(minX) & -r;
    out.xmax = (r + nearest(maxX) - 1) & -r;
    out.ymin = nearest(minY) & -r;
    out.ymax = (r + nearest(maxY) - 1) & -r;
    uint32_t flags = 0;
    if (minX < -kGuard)
        flags |= 1;
    if (maxX > kGuard)
        flags |= 2;
    if (minY < -kGuard)
        flags |= 4;
    if (maxY > kGuard)
        flags |= 8;
    return flags;
}

TextureMap3D textureMap(const Projection3D& p, const Float4& o, const Float4& u, const Float4& v, int32_t sw,
                              int32_t sh, float unit, bool fixed)
{
    const Matrix44& m = p.projection;
    // Undoes the projection for a target position (X, Y): x / z = a * (X + l) and y / z = c * (Y +
    // h), so (x / z, y / z, 1) is the eye ray through it. Only the two scales and the z column of
    // the matrix are read.
    const float a = unit / m[0], l = -m[8] / unit, c = unit / m[5], h = -m[9] / unit;
    const float z0 = 1.0f;

    const Float4 normal = cross(u, v);
    const float n = dot(normal, normal);
    // After the division by n these are the dual vectors of the plane's axes: q0 gives 1 along u
    // and 0 along v, q1 the reverse, and both give 0 along the normal. A dot product with them
    // therefore reads s or t directly.
    Float4 q0 = cross(v, normal), q1 = cross(normal, u), q2 = normal;
    if (n != 0.0f) {
        const float g = 1.0f / n;
        q0 = scaled(q0, g);
        q1 = scaled(q1, g);
        q2 = scaled(q2, g);
    } else {
        // Parallel or zero axes leave q0, q1 and q2 at zero, so the matrix is zero too, and the
        // source counts as one pixel.
        sw = sh = 1;
    }
    const float alpha = dot(o, q2), beta = dot(o, q0), gamma = dot(o, q1);
    const float ws = fixed ? sourceScale(sw) : 1.0f;
    const float hs = fixed ? sourceScale(sh) : 1.0f;

    // A ray d meets the plane at d * alpha / (d . q2). Its s is then (alpha * (d . q0) - beta * (d
    // . q2)) / (d . q2), so eu is the numerator as a vector, ev the same for t, and ew the shared
    // denominator.
    const Float4 eu = minus(scaled(q0, alpha), scaled(q2, beta));
    const Float4 ev = minus(scaled(q1, alpha), scaled(q2, gamma));
    const Float4& ew = q2;
    TextureMap3D t;
    t.m[0] = ws * a * eu.x;
    t.m[1] = ws * c * eu.y;
    t.m[2] = ws * (a * l * eu.x + c * h * eu.y + z0 * eu.z);
    t.m[4] = hs * a * ev.x;
    t.m[5] = hs * c * ev.y;
    t.m[6] = hs * (a * l * ev.x + c * h * ev.y + z0 * ev.z);
    t.m[8] = a * ew.x;
    t.m[9] = c * ew.y;
    t.m[10] = a * l * ew.x + c * h * ew.y + z0 * ew.z;
    t.W = static_cast<int32_t>(ws) - 1;
    t.H = static_cast<int32_t>(hs) - 1;
    return t;
}

int bounds(const Matrix44& view, Projection3D* p, const SRECT& rect, SRECT& out, const Source& source,
           Float4* vertices, uint8_t* vertexCount, TextureMap3D* map)
{
    // This exit leaves vertices, vertexCount and map as the caller had them.
    if (!p || rect.xmin == rect.xmax || rect.ymin == rect.ymax) {
        out = SRECT::empty();
        return 0;
    }
    float corners[4][3];
    for (int i = 0; i < 4; ++i) {
        const SPOINT pt = SRECT::getPoint(rect, i);
        corners[i][0] = static_cast<float>(pt.x);
        corners[i][1] = static_cast<float>(pt.y);
        corners[i][2] = 0.0f;
    }
    Float4 eye[4];
    M3::transformPoints(view, corners, sizeof corners[0], 4, eye);
    // The map comes from the unclipped eye-space corners, with corner 3 as origin, u towards
    // corner 2 and v towards corner 0. Clipping changes only which pixels are covered, not where
    // they sample.
    if (map) {
        const float unit = source.gpu ? 1.0f : p->aaFactor;
        *map = textureMap(*p, eye[3], minus(eye[2], eye[3]), minus(eye[0], eye[3]), source.width, source.height,
                          unit, !source.gpu);
    }

    Float4 own[kMaxVertices] = {}, spare[kMaxVertices] = {};
    Float4* result = vertices ? vertices : own;
    // Must come before project, which divides by z. A convex quad gains at most one vertex per
    // plane, so this clip and the four guard clips give at most 4 + 5 = 9, within kMaxVertices.
    int n = clipKeepAbove(eye, 4, result, 2, p->focalLength / 20.0f);
    if (n > 0) {
        project(*p, result, n);
        if (!finite(result, n)) {
            n = 0;
        } else {
            SRECT unused;
            // This first pass is for the side flags, and it also widens the depth range by the
            // polygon as it was before the guard clips. The rectangle that counts comes from the
            // second pass below.
            const uint32_t flags = boundsPass(result, n, unused, *p);
            Float4* from = result;
            Float4* to = spare;
            // Each clip reads one buffer and writes the other, and the swap keeps 'from' on the
            // latest polygon. After an odd number of clips that is 'spare', hence the copy back.
            // Sides that nothing crosses are skipped.
            for (int bit = 0; bit < 4 && n > 0; ++bit) {
                if (!(flags & (1u << bit)))
                    continue;
                const int axis = bit < 2 ? 0 : 1;
                n = (bit & 1) ? clipKeepBelow(from, n, to, axis, kGuard) : clipKeepAbove(from, n, to, axis, -kGuard);
                std::swap(from, to);
            }
            if (from != result)
                std::memcpy(result, from, sizeof(Float4) * n);
            // Crossings of huge edges can land a rounding step outside.
            for (int i = 0; i < n; ++i) {
                result[i].x = std::clamp(result[i].x, -kGuard, kGuard);
                result[i].y = std::clamp(result[i].y, -kGuard, kGuard);
            }
        }
    }
    if (vertexCount)
        *vertexCount = static_cast<uint8_t>(n);
    if (n == 0) {
        out = { 0, 0, 0, 0 };
        return 1;
    }
    boundsPass(result, n, out, *p);
    if (out.xmin == out.xmax || out.ymin == out.ymax) {
        out = SRECT::empty();
        return 0;
    }
    return out.xmin != SRECT::kEmptyCoordinate;
}

bool moveToTarget(const MATRIX& m, float unit, Float4* vertices, int n, TextureMap3D& map)
{
    const double a = MATRIX::getA(m), b = MATRIX::getB(m), c = MATRIX::getC(m), d = MATRIX::getD(m);
    const double det = a * d - b * c;
    // Written as a negation so that a NaN unit fails too, and tested before anything is changed.
    if (!(unit > 0.0f) || det == 0.0 || !std::isfinite(det))
        return false;
    for (int i = 0; i < n; ++i) {
        const double x = vertices[i].x, y = vertices[i].y;
        vertices[i].x = static_cast<float>(a * x + c * y + m.tx);
        vertices[i].y = static_cast<float>(b * x + d * y + m.ty);
    }
    // The map reads positions of the first target: each row takes the new
    // position back through the inverse first (translation in positions).
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // With a = d = 2, b = c = 0, tx = 8 and unit 4, ia is 0.5 and itx is -(0.5 * 8) / 4 = -1. New
    // position 4 then reads old position 0.5 * 4 - 1 = 1, which is right: sub-sample 4 moves to 2
    // * 4 + 8 = 16, and 16 / 4 = 4.
    const double itx = -(ia * m.tx + ic * m.ty) / unit, ity = -(ib * m.tx + id * m.ty) / unit;
    for (int row = 0; row < 12; row += 4) {
        const double p = map.m[row], q = map.m[row + 1], r = map.m[row + 2];
        map.m[row] = static_cast<float>(p * ia + q * ib);
        map.m[row + 1] = static_cast<float>(p * ic + q * id);
        map.m[row + 2] = static_cast<float>(p * itx + q * ity + r);
    }
    return true;
}

} // namespace render::ProjectedQuad
