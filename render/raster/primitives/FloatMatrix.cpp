/*
 * Builds, joins and inverts single-precision matrices and grows float rectangles. The three-point
 * mapping goes through the unit triangle, using inverseOrIdentity and then concat. Matrices
 * without cross terms take shorter paths in concat and invert, which also decide how zero and
 * infinite scales behave.
 */
#include "render/raster/primitives/FloatMatrix.h"

#include <cmath>

namespace render {

FloatMatrix FloatMatrix::fromMatrix(const MATRIX& m)
{
    FloatMatrix out;
    if (m.isFloat()) {
        out.a = m.fl.a, out.b = m.fl.b, out.c = m.fl.c, out.d = m.fl.d;
    } else {
        // Only the four linear terms are 16.16: a raw 0x8000 becomes 0.5, while a translation of
        // 40 stays 40.
        constexpr float kUnit = 1.0f / 65536.0f;
        out.a = float(m.fx.a) * kUnit, out.b = float(m.fx.b) * kUnit;
        out.c = float(m.fx.c) * kUnit, out.d = float(m.fx.d) * kUnit;
    }
    out.tx = float(m.tx);
    out.ty = float(m.ty);
    return out;
}

FloatMatrix FloatMatrix::concat(const FloatMatrix& m1, const FloatMatrix& m2)
{
    FloatMatrix out;
    // Besides saving work, this keeps an infinite scale usable: the general sums would multiply it
    // by a zero cross term and give NaN.
    if (m1.b == 0 && m1.c == 0 && m2.b == 0 && m2.c == 0) {
        out.a = m1.a * m2.a;
        out.d = m1.d * m2.d;
        out.b = out.c = 0;
        out.tx = m2.tx + m2.a * m1.tx;
        out.ty = m2.ty + m2.d * m1.ty;
        return out;
    }
    out.a = m1.a * m2.a + m1.b * m2.c;
    out.b = m1.a * m2.b + m1.b * m2.d;
    out.c = m1.c * m2.a + m1.d * m2.c;
    out.d = m1.c * m2.b + m1.d * m2.d;
    out.tx = m1.tx * m2.a + m1.ty * m2.c + m2.tx;
    out.ty = m1.tx * m2.b + m1.ty * m2.d + m2.ty;
    return out;
}

bool FloatMatrix::invert(const FloatMatrix& m, FloatMatrix& out)
{
    // This path succeeds even for a zero scale. It writes 'out' before it has finished reading
    // 'm', so the two must be different objects: the translation still needs the original scales.
    if (m.b == 0 && m.c == 0) {
        out.a = 1.0f / m.a;
        out.d = 1.0f / m.d;
        out.b = out.c = 0;
        out.tx = -m.tx / m.a;
        out.ty = -m.ty / m.d;
        return true;
    }
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0) {
        out = FloatMatrix();
        return false;
    }
    FloatMatrix r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    out = r;
    return true;
}

FloatMatrix FloatMatrix::inverseOrIdentity(const FloatMatrix& m)
{
    const float det = m.determinant();
    FloatMatrix out;
    // The determinant is checked first because invert accepts a zero scale when there are no cross
    // terms.
    if (det == 0 || !std::isfinite(det) || !invert(m, out))
        return {};
    return out;
}

bool FloatMatrix::fromThreePoints(const float (&p)[6], const float (&q)[6], FloatMatrix& out)
{
    // The matrix of p's triangle (its first point and its two sides),
    // inverted, then q's.
    const FloatMatrix toP {p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[0], p[1]};
    const float det = toP.determinant();
    out = FloatMatrix {};
    if (det == 0 || !std::isfinite(det))
        return false;
    const FloatMatrix toQ {q[2] - q[0], q[3] - q[1], q[4] - q[0], q[5] - q[1], q[0], q[1]};
    // Takes p's triangle to (0,0), (1,0), (0,1), and from there to q's.
    out = concat(inverseOrIdentity(toP), toQ);
    return true;
}

bool FloatMatrix::rectToRect(const float (&source)[4], const float (&target)[4], FloatMatrix& out)
{
    out = FloatMatrix {};
    const float sw = source[2] - source[0], sh = source[3] - source[1];
    const float tw = target[2] - target[0], th = target[3] - target[1];
    // Written as negations so that NaN sizes are refused too.
    if (!(sw > 0) || !(sh > 0) || !(tw > 0) || !(th > 0))
        return false;
    out.a = tw / sw;
    out.d = th / sh;
    out.tx = target[0] - out.a * source[0];
    // Anchored on max y: source y 0 to 10 onto 20 to 40 gives scale 2 and ty = 40 - 20 = 20.
    out.ty = target[3] - out.d * source[3];
    return true;
}

void FloatRect::addPoint(float x, float y)
{
    if (isEmpty()) {
        xmin = xmax = x;
        ymin = ymax = y;
        return;
    }
    // One test per axis is enough, since a point cannot lie both below the minimum and above the
    // maximum.
    if (x < xmin)
        xmin = x;
    else if (x > xmax)
        xmax = x;
    if (y < ymin)
        ymin = y;
    else if (y > ymax)
        ymax = y;
}

SRECT FloatRect::toSRect() const
{
    SRECT out;
    out.xmin = int32_t(std::lrint(xmin));
    out.xmax = int32_t(std::lrint(xmax));
    out.ymin = int32_t(std::lrint(ymin));
    out.ymax = int32_t(std::lrint(ymax));
    return out;
}

} // namespace render
