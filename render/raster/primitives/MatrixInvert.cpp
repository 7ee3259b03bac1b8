#include "render/raster/primitives/Matrix.h"

#include "render/raster/primitives/FixedPoint.h"

#include <bit>
#include <cmath>

namespace render {

namespace {

uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

bool hasExponent(float v) { return (std::bit_cast<uint32_t>(v) & 0x7f800000u) != 0; }

bool invertFloat(const MATRIX& m, MATRIX& out)
{
    const MATRIX::Float& f = m.fl;
    float tx = float(m.tx);
    float ty = float(m.ty);
    if (f.b != 0.0f || f.c != 0.0f) {
        float det = f.a * f.d - f.b * f.c;
        if (det == 0.0f)
            return false;
        MATRIX::Float r { f.d / det, -f.b / det, -f.c / det, f.a / det };
        out.fl = r;
        out.tx = -roundToInt(r.a * tx + r.c * ty);
        out.ty = -roundToInt(r.b * tx + r.d * ty);
    } else {
        if (!hasExponent(f.a) || !hasExponent(f.d))
            return false;
        MATRIX::Float r { 1.0f / f.a, 0.0f, 0.0f, 1.0f / f.d };
        out.fl = r;
        out.tx = -roundToInt(r.a * tx);
        out.ty = -roundToInt(r.d * ty);
    }
    out.type = MATRIX::kFloat;
    return true;
}

// The term rescaled by 2^(16 - h), low 32 bits kept.
int32_t rescale(int32_t v, int h)
{
    if (h > 16)
        return v >> (h - 16);
    return int32_t(uint32_t(v) << (16 - h));
}

bool invertFixed(const MATRIX& m, MATRIX& out)
{
    const MATRIX::Fixed& f = m.fx;
    if (f.b != 0 || f.c != 0) {
        // Normalise so the determinant keeps about 28 significant bits.
        uint32_t bits = magnitude(f.a) | magnitude(f.b) | magnitude(f.c) | magnitude(f.d);
        int shift = 0;
        while (bits < 0x1000000) {
            shift += 6;
            bits <<= 6;
        }
        while (bits < 0x20000000) {
            shift += 1;
            bits <<= 1;
        }
        int h = 32 - 2 * shift;
        int32_t det;
        if (h > 0) {
            int64_t half = int64_t(1) << (h - 1);
            det = int32_t(uint32_t(uint64_t(((int64_t(f.a) * f.d + half) >> h) - ((int64_t(f.b) * f.c + half) >> h))));
        } else {
            h = 0;
            det = int32_t(uint32_t(f.a) * uint32_t(f.d) - uint32_t(f.b) * uint32_t(f.c));
        }
        if (det == 0)
            return false;
        MATRIX r;
        r.fx = { fixedDiv(rescale(f.d, h), det), int32_t(0u - uint32_t(fixedDiv(rescale(f.b, h), det))),
                 int32_t(0u - uint32_t(fixedDiv(rescale(f.c, h), det))), fixedDiv(rescale(f.a, h), det) };
        r.type = MATRIX::kFixed;
        SPOINT t;
        MATRIX::deltaTransformPoint(r, { m.tx, m.ty }, t);
        out.fx = r.fx;
        out.tx = int32_t(0u - uint32_t(t.x));
        out.ty = int32_t(0u - uint32_t(t.y));
    } else {
        if (f.a == 0 || f.d == 0)
            return false;
        int32_t a = fixedDiv(MATRIX::kOne, f.a);
        int32_t d = fixedDiv(MATRIX::kOne, f.d);
        out.fx = { a, 0, 0, d };
        out.tx = int32_t(0u - uint32_t(fixedMul(a, m.tx)));
        out.ty = int32_t(0u - uint32_t(fixedMul(d, m.ty)));
    }
    out.type = MATRIX::kFixed;
    return true;
}

} // namespace

int MATRIX::invert(const MATRIX& m, MATRIX& out, bool floatForm)
{
    bool done = m.isFloat() ? invertFloat(m, out) : invertFixed(m, out);
    if (done)
        return 1;
    setIdentity(out, floatForm);
    return 0;
}

} // namespace render
