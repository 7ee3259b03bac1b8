#include "render/gpu/tess/MatrixForms.h"

#include <cmath>

namespace render {

namespace {

constexpr float kFixedToFloat = 1.0f / 65536.0f;

int32_t truncatedFixed(float v)
{
    const double scaled = std::trunc(double(v) * 65536.0);
    if (!(scaled > -2147483648.0))
        return INT32_MIN;
    if (!(scaled < 2147483647.0))
        return INT32_MAX;
    return int32_t(scaled);
}

} // namespace

FixedMatrix FixedMatrix::fromMATRIX(const MATRIX& m)
{
    FixedMatrix out;
    if (m.isFloat()) {
        out.a = truncatedFixed(m.fl.a);
        out.b = truncatedFixed(m.fl.b);
        out.c = truncatedFixed(m.fl.c);
        out.d = truncatedFixed(m.fl.d);
    } else {
        out.a = m.fx.a;
        out.b = m.fx.b;
        out.c = m.fx.c;
        out.d = m.fx.d;
    }
    out.tx = m.tx;
    out.ty = m.ty;
    return out;
}

FloatMatrix FloatMatrix::fromMATRIX(const MATRIX& m)
{
    FloatMatrix out;
    if (m.isFloat()) {
        out.a = m.fl.a;
        out.b = m.fl.b;
        out.c = m.fl.c;
        out.d = m.fl.d;
    } else {
        out.a = float(m.fx.a) * kFixedToFloat;
        out.b = float(m.fx.b) * kFixedToFloat;
        out.c = float(m.fx.c) * kFixedToFloat;
        out.d = float(m.fx.d) * kFixedToFloat;
    }
    out.tx = float(m.tx);
    out.ty = float(m.ty);
    return out;
}

void FloatMatrix::invert()
{
    if (b != 0 || c != 0) {
        const float det = a * d - b * c;
        if (det != 0 && std::isfinite(det)) {
            const float e = 1.0f / det;
            const FloatMatrix m = *this;
            a = m.d * e;
            b = -m.b * e;
            c = -m.c * e;
            d = m.a * e;
            tx = -(m.d * e * m.tx - m.c * e * m.ty);
            ty = -(m.a * e * m.ty - m.b * e * m.tx);
            return;
        }
    } else if (a != 0 && d != 0) {
        tx = -tx / a;
        ty = -ty / d;
        a = 1.0f / a;
        d = 1.0f / d;
        return;
    }
    *this = FloatMatrix {};
}

bool FloatMatrix::fromThreePoints(const float (&p)[6], const float (&q)[6], FloatMatrix& out)
{
    // The matrix of p's triangle (its first point and its two sides),
    // inverted, then q's.
    FloatMatrix fromP {p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[0], p[1]};
    const float det = fromP.a * fromP.d - fromP.b * fromP.c;
    out = FloatMatrix {};
    if (det == 0 || !std::isfinite(det))
        return false;
    fromP.invert();
    const FloatMatrix toQ {q[2] - q[0], q[3] - q[1], q[4] - q[0], q[5] - q[1], q[0], q[1]};
    out.a = toQ.a * fromP.a + toQ.c * fromP.b;
    out.b = toQ.b * fromP.a + toQ.d * fromP.b;
    out.c = toQ.a * fromP.c + toQ.c * fromP.d;
    out.d = toQ.b * fromP.c + toQ.d * fromP.d;
    out.tx = toQ.a * fromP.tx + toQ.c * fromP.ty + toQ.tx;
    out.ty = toQ.b * fromP.tx + toQ.d * fromP.ty + toQ.ty;
    return true;
}

bool FloatMatrix::rectToRect(const float (&source)[4], const float (&target)[4], FloatMatrix& out)
{
    out = FloatMatrix {};
    const float sw = source[2] - source[0], sh = source[3] - source[1];
    const float tw = target[2] - target[0], th = target[3] - target[1];
    if (!(sw > 0) || !(sh > 0) || !(tw > 0) || !(th > 0))
        return false;
    out.a = tw / sw;
    out.d = th / sh;
    out.tx = target[0] - out.a * source[0];
    out.ty = target[3] - out.d * source[3];
    return true;
}

} // namespace render
