#include "render/raster/primitives/Matrix.h"

#include "base/Saturating.h"
#include "base/fixedmath/FixedTrig.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/NeonOps.h"
#include "render/raster/primitives/RasterFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace render {

namespace {

constexpr double kRadiansPerDegree = 0.017453292522222223;
constexpr float kFixedToFloat = 1.0f / 65536.0f;
constexpr int32_t kLengthScale = 46341;   // about 65536 / sqrt(2)

bool crossTermsZero(const MATRIX& m)
{
    // Bit patterns: a float -0.0 counts as present.
    return m.fx.b == 0 && m.fx.c == 0;
}

MATRIX::Float floatTerms(const MATRIX& m)
{
    if (m.isFloat())
        return m.fl;
    return { float(m.fx.a) * kFixedToFloat, float(m.fx.b) * kFixedToFloat, float(m.fx.c) * kFixedToFloat,
             float(m.fx.d) * kFixedToFloat };
}

int32_t toFixedTerm(float v) { return roundToInt(v * 65536.0f); }

// (s + 0x8000) >> 16 on the 64-bit sum, low 32 bits kept.
int32_t fixedRound(int64_t sum) { return int32_t(uint32_t(uint64_t((sum + 0x8000) >> 16))); }

int32_t saturatingAdd(int32_t x, int32_t y)
{
    int64_t s = int64_t(x) + y;
    return int32_t(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double fixedTermToDouble(int32_t v) { return double(v) * (1.0 / 65536.0); }

} // namespace

bool MATRIX::setIdentity(MATRIX& m, bool floatForm)
{
    if (floatForm) {
        m.fl = { 1.0f, 0.0f, 0.0f, 1.0f };
        m.type = kFloat;
    } else {
        m.fx = { kOne, 0, 0, kOne };
        m.type = kFixed;
    }
    m.tx = m.ty = 0;
    return floatForm;
}

void MATRIX::setTranslation(int32_t tx, int32_t ty, MATRIX& m, bool floatForm)
{
    setIdentity(m, floatForm);
    m.tx = tx;
    m.ty = ty;
}

void MATRIX::setScaleFixed(int32_t a, int32_t d, MATRIX& m)
{
    m.fx = { a, 0, 0, d };
    m.tx = m.ty = 0;
    m.type = kFixed;
}

void MATRIX::setScaleFloat(float a, float d, MATRIX& m)
{
    m.fl = { a, 0.0f, 0.0f, d };
    m.tx = m.ty = 0;
    m.type = kFloat;
}

void MATRIX::setRotationFixed(int32_t angle, MATRIX& m)
{
    int32_t cosine = base::fixedCosDegrees(angle, 16, 16);
    int32_t sine = base::fixedSinDegrees(angle, 16, 16);
    m.fx = { cosine, sine, int32_t(0u - uint32_t(sine)), cosine };
    m.tx = m.ty = 0;
    m.type = kFixed;
}

void MATRIX::setRotationFloat(double degrees, MATRIX& m)
{
    double angle = degrees * kRadiansPerDegree;
    float cosine = float(std::cos(angle));
    float sine = float(std::sin(angle));
    m.fl = { cosine, sine, -sine, cosine };
    m.tx = m.ty = 0;
    m.type = kFloat;
}

void MATRIX::set(MATRIX& m, double a, double b, double c, double d, int32_t tx, int32_t ty)
{
    if (m.isFloat()) {
        m.fl = { float(a), float(b), float(c), float(d) };
    } else {
        m.fx = { base::saturatingToInt32(a * 65536.0), base::saturatingToInt32(b * 65536.0),
                 base::saturatingToInt32(c * 65536.0), base::saturatingToInt32(d * 65536.0) };
    }
    m.tx = tx;
    m.ty = ty;
}

double MATRIX::getA(const MATRIX& m) { return m.isFloat() ? double(m.fl.a) : fixedTermToDouble(m.fx.a); }
double MATRIX::getB(const MATRIX& m) { return m.isFloat() ? double(m.fl.b) : fixedTermToDouble(m.fx.b); }
double MATRIX::getC(const MATRIX& m) { return m.isFloat() ? double(m.fl.c) : fixedTermToDouble(m.fx.c); }
double MATRIX::getD(const MATRIX& m) { return m.isFloat() ? double(m.fl.d) : fixedTermToDouble(m.fx.d); }

void MATRIX::setA(MATRIX& m, double v) { m.isFloat() ? void(m.fl.a = float(v)) : void(m.fx.a = toFixedTerm(float(v))); }
void MATRIX::setB(MATRIX& m, double v) { m.isFloat() ? void(m.fl.b = float(v)) : void(m.fx.b = toFixedTerm(float(v))); }
void MATRIX::setC(MATRIX& m, double v) { m.isFloat() ? void(m.fl.c = float(v)) : void(m.fx.c = toFixedTerm(float(v))); }
void MATRIX::setD(MATRIX& m, double v) { m.isFloat() ? void(m.fl.d = float(v)) : void(m.fx.d = toFixedTerm(float(v))); }

void MATRIX::toFloat(MATRIX& m)
{
    if (m.isFloat())
        return;
    m.fl = floatTerms(m);
    m.type = kFloat;
}

void MATRIX::toFixed(MATRIX& m)
{
    if (!m.isFloat())
        return;
    m.fx = { toFixedTerm(m.fl.a), toFixedTerm(m.fl.b), toFixedTerm(m.fl.c), toFixedTerm(m.fl.d) };
    m.type = kFixed;
}

void MATRIX::deltaTransformPoint(const MATRIX& m, const SPOINT& v, SPOINT& out)
{
    SPOINT r;
    if (m.isFloat()) {
        float x = float(v.x);
        float y = float(v.y);
        if (crossTermsZero(m)) {
            r = { roundToInt(m.fl.a * x), roundToInt(m.fl.d * y) };
        } else {
            r = { roundToInt(m.fl.a * x + m.fl.c * y), roundToInt(m.fl.b * x + m.fl.d * y) };
        }
    } else if (crossTermsZero(m)) {
        r = { fixedMul(m.fx.a, v.x), fixedMul(m.fx.d, v.y) };
    } else {
        r = { fixedMul(m.fx.a, v.x) + fixedMul(m.fx.c, v.y), fixedMul(m.fx.d, v.y) + fixedMul(m.fx.b, v.x) };
    }
    out = r;
}

void MATRIX::transformPoint(const MATRIX& m, const SPOINT& p, SPOINT& out)
{
    SPOINT r;
    deltaTransformPoint(m, p, r);
    out = { r.x + m.tx, r.y + m.ty };
}

void MATRIX::transformPointF(const MATRIX& m, const FloatPoint& p, FloatPoint& out)
{
    float tx = float(m.tx);
    float ty = float(m.ty);
    if (crossTermsZero(m))
        out = { m.fl.a * p.x + tx, m.fl.d * p.y + ty };
    else
        out = { m.fl.a * p.x + m.fl.c * p.y + tx, m.fl.b * p.x + m.fl.d * p.y + ty };
}

void MATRIX::transformRectCorners(const MATRIX& m, const SRECT& r, SPOINT& p0, SPOINT& p1, SPOINT& p2)
{
    transformPoint(m, { r.xmin, r.ymin }, p0);
    transformPoint(m, { r.xmax, r.ymin }, p1);
    transformPoint(m, { r.xmin, r.ymax }, p2);
}

void MATRIX::transformRect(const MATRIX& m, const SRECT& r, SRECT& out)
{
    if (r.isEmpty()) {
        out = SRECT::empty();
        return;
    }
    if (crossTermsZero(m)) {
        int32_t x0, x1, y0, y1;
        if (m.isFloat()) {
            x0 = roundToInt(m.fl.a * float(r.xmin));
            x1 = roundToInt(m.fl.a * float(r.xmax));
            y0 = roundToInt(m.fl.d * float(r.ymin));
            y1 = roundToInt(m.fl.d * float(r.ymax));
        } else {
            x0 = fixedMul(m.fx.a, r.xmin);
            x1 = fixedMul(m.fx.a, r.xmax);
            y0 = fixedMul(m.fx.d, r.ymin);
            y1 = fixedMul(m.fx.d, r.ymax);
        }
        out = { std::min(x0, x1) + m.tx, std::max(x0, x1) + m.tx, std::min(y0, y1) + m.ty, std::max(y0, y1) + m.ty };
        return;
    }
    SRECT bounds = SRECT::empty();
    for (int i = 0; i < 4; ++i) {
        SPOINT p;
        transformPoint(m, SRECT::getPoint(r, i), p);
        SRECT::unionPoint(bounds, p);
    }
    out = bounds;
}

int32_t MATRIX::transformLength(const MATRIX& m, int32_t n)
{
    SPOINT v;
    deltaTransformPoint(m, { n, n }, v);
    int32_t result = fixedMul(SPOINT::length(v), kLengthScale);
    return n > 0 ? std::max(result, 1) : result;
}

void MATRIX::concat(MATRIX& first, MATRIX& second, MATRIX& out)
{
    MATRIX r;
    if (first.isFloat() || second.isFloat()) {
        toFloat(first);
        toFloat(second);
        // The vector unit's arithmetic: subnormal terms and products are
        // flushed to zero, every NaN is the default one.
        const Float& f = first.fl;
        const Float& s = second.fl;
        auto dot = [](float p, float q, float u, float v) { return neon::add(neon::mul(p, q), neon::mul(u, v)); };
        r.fl = { dot(f.a, s.a, f.b, s.c), dot(f.a, s.b, f.b, s.d), dot(f.c, s.a, f.d, s.c), dot(f.c, s.b, f.d, s.d) };
        float ftx = float(first.tx);
        float fty = float(first.ty);
        r.tx = int32_t(uint32_t(second.tx) + uint32_t(roundToInt(dot(ftx, s.a, fty, s.c))));
        r.ty = int32_t(uint32_t(second.ty) + uint32_t(roundToInt(dot(ftx, s.b, fty, s.d))));
        r.type = kFloat;
        out = r;
        return;
    }
    const Fixed& f = first.fx;
    const Fixed& s = second.fx;
    if (simdAvailable()) {
        auto sum = [](int32_t p, int32_t q, int32_t u, int32_t v) { return fixedRound(int64_t(p) * q + int64_t(u) * v); };
        r.fx = { sum(s.a, f.a, s.c, f.b), sum(s.b, f.a, s.d, f.b), sum(s.a, f.c, s.c, f.d), sum(s.b, f.c, s.d, f.d) };
        r.tx = saturatingAdd(sum(s.a, first.tx, s.c, first.ty), second.tx);
        r.ty = saturatingAdd(sum(s.b, first.tx, s.d, first.ty), second.ty);
    } else {
        auto sum = [](int32_t p, int32_t q, int32_t u, int32_t v) { return int32_t(uint32_t(fixedMul(p, q)) + uint32_t(fixedMul(u, v))); };
        r.fx = { sum(s.a, f.a, s.c, f.b), sum(s.b, f.a, s.d, f.b), sum(s.a, f.c, s.c, f.d), sum(s.b, f.c, s.d, f.d) };
        r.tx = int32_t(uint32_t(sum(s.a, first.tx, s.c, first.ty)) + uint32_t(second.tx));
        r.ty = int32_t(uint32_t(sum(s.b, first.tx, s.d, first.ty)) + uint32_t(second.ty));
    }
    r.type = kFixed;
    out = r;
}

int MATRIX::concatToFloat(const MATRIX& first, const MATRIX& second, MATRIX& out, bool snap)
{
    Float f = floatTerms(first);
    Float s = floatTerms(second);
    float ftx = float(first.tx);
    float fty = float(first.ty);
    float tx = float(second.tx) + s.a * ftx + s.c * fty;
    float ty = float(second.ty) + s.b * ftx + s.d * fty;
    MATRIX r;
    r.fl = { f.a * s.a + f.b * s.c, f.a * s.b + f.b * s.d, f.c * s.a + f.d * s.c, f.c * s.b + f.d * s.d };
    r.tx = snap ? roundHalfUpToInt(tx) : roundToInt(tx);
    r.ty = snap ? roundHalfUpToInt(ty) : roundToInt(ty);
    r.type = kFloat;
    out = r;
    return 1;
}

void MATRIX::rectToRect(const SRECT& source, const SRECT& target, MATRIX& out, bool floatForm)
{
    int32_t w = source.xmax - source.xmin;
    int32_t h = source.ymax - source.ymin;
    if (w < 2)
        w = 1;
    if (h < 2)
        h = 1;
    int32_t targetW = target.xmax - target.xmin;
    int32_t targetH = target.ymax - target.ymin;
    if (floatForm) {
        float a = float(targetW) / float(w);
        float d = float(targetH) / float(h);
        out.fl = { a, 0.0f, 0.0f, d };
        out.tx = roundToInt(float(target.xmin) - a * float(source.xmin));
        out.ty = roundToInt(float(target.ymax) - d * float(source.ymax));
        out.type = kFloat;
        return;
    }
    int32_t a = fixedDiv(targetW, w);
    int32_t d = fixedDiv(targetH, h);
    out.fx = { a, 0, 0, d };
    out.tx = target.xmin - fixedMul(source.xmin, a);
    out.ty = target.ymax - fixedMul(source.ymax, d);
    out.type = kFixed;
}

bool MATRIX::mapTriangle(const FloatPoint p[3], const FloatPoint q[3], MATRIX& out)
{
    float pa = p[1].x - p[0].x, pb = p[1].y - p[0].y, pc = p[2].x - p[0].x, pd = p[2].y - p[0].y;
    float qa = q[1].x - q[0].x, qb = q[1].y - q[0].y, qc = q[2].x - q[0].x, qd = q[2].y - q[0].y;
    float det = pa * pd - pb * pc;
    if (det == 0.0f || !std::isfinite(det)) {
        setIdentity(out, true);
        return false;
    }
    float ia = pd / det, ib = -pb / det, ic = -pc / det, id = pa / det;
    float itx = -(ia * p[0].x + ic * p[0].y);
    float ity = -(ib * p[0].x + id * p[0].y);
    out.fl = { ia * qa + ib * qc, ia * qb + ib * qd, ic * qa + id * qc, ic * qb + id * qd };
    out.tx = roundToInt(q[0].x + itx * qa + ity * qc);
    out.ty = roundToInt(q[0].y + itx * qb + ity * qd);
    out.type = kFloat;
    return true;
}

void MATRIX::decompose(const MATRIX& m, SPOINT& scales, int32_t& rotation, bool* skewed, int movieVersion)
{
    MATRIX fixed = m;
    toFixed(fixed);
    auto rootOfSquares = [](int32_t x, int32_t y) {
        float fx = float(x);
        float fy = float(y);
        return truncToInt(std::sqrt(fx * fx + fy * fy));
    };
    scales = { rootOfSquares(fixed.fx.a, fixed.fx.b), rootOfSquares(fixed.fx.c, fixed.fx.d) };
    rotation = base::fixedAtan2Degrees(fixed.fx.b, fixed.fx.a, 16, 16);
    if (!skewed)
        return;
    MATRIX scale;
    setScaleFixed(scales.x, scales.y, scale);
    MATRIX turn;
    setRotationFixed(rotation, turn);
    MATRIX composed;
    concat(scale, turn, composed);
    fixed.tx = fixed.ty = 0;
    int32_t tol = std::max(16, std::min(scales.x, scales.y) >> 8);
    *skewed = versions::comparesSkewInFixedPoint(movieVersion) ? !equalsFixed(composed, fixed, tol) : !equalsWithin(composed, fixed, tol);
}

} // namespace render
