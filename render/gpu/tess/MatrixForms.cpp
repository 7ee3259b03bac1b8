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

} // namespace render
