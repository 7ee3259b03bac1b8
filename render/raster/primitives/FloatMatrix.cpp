#include "render/raster/primitives/FloatMatrix.h"

#include <cmath>

namespace render {

FloatMatrix FloatMatrix::fromMatrix(const MATRIX& m)
{
    FloatMatrix out;
    if (m.isFloat()) {
        out.a = m.fl.a, out.b = m.fl.b, out.c = m.fl.c, out.d = m.fl.d;
    } else {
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

void FloatRect::addPoint(float x, float y)
{
    if (isEmpty()) {
        xmin = xmax = x;
        ymin = ymax = y;
        return;
    }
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
