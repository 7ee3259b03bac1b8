/*
 * Brings a matrix in float or fixed form to 16.16 scale and skew, copying the translation
 * unchanged.
 */
#include "render/gpu/tess/MatrixForms.h"

#include <cmath>

namespace render {

namespace {

int32_t truncatedFixed(float v)
{
    const double scaled = std::trunc(double(v) * 65536.0);
    // The comparisons are negated so that NaN fails the first and yields INT32_MIN; 1.5 scales to
    // 98304.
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

} // namespace render
