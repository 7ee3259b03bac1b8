#include "render/raster/primitives/Matrix.h"

#include <cmath>
#include <cstdlib>

namespace render {

namespace {
constexpr float kFloatTolerance = 1.0f / 4096.0f;
constexpr int32_t kFixedTolerance = 16;

bool within(int64_t x, int64_t y, int64_t tol) { return std::llabs(x - y) <= tol; }
bool withinF(float x, float y, double tol) { return std::fabs(double(x) - double(y)) <= tol; }
}

bool MATRIX::isIdentity(const MATRIX& m)
{
    if (m.tx != 0 || m.ty != 0)
        return false;
    if (m.isFloat())
        return m.fl.a == 1.0f && m.fl.b == 0.0f && m.fl.c == 0.0f && m.fl.d == 1.0f;
    return m.fx.a == kOne && m.fx.b == 0 && m.fx.c == 0 && m.fx.d == kOne;
}

bool MATRIX::isTranslationOnly(const MATRIX& m)
{
    if (m.isFloat())
        return withinF(m.fl.a, 1.0f, kFloatTolerance) && withinF(m.fl.b, 0.0f, kFloatTolerance)
            && withinF(m.fl.c, 0.0f, kFloatTolerance) && withinF(m.fl.d, 1.0f, kFloatTolerance);
    return within(m.fx.a, kOne, kFixedTolerance) && within(m.fx.b, 0, kFixedTolerance)
        && within(m.fx.c, 0, kFixedTolerance) && within(m.fx.d, kOne, kFixedTolerance);
}

bool MATRIX::isPositiveScaleOnly(const MATRIX& m)
{
    if (m.isFloat())
        return withinF(m.fl.b, 0.0f, kFloatTolerance) && withinF(m.fl.c, 0.0f, kFloatTolerance) && m.fl.a > 0.0f
            && m.fl.d > 0.0f;
    return within(m.fx.b, 0, kFixedTolerance) && within(m.fx.c, 0, kFixedTolerance) && m.fx.a > 0 && m.fx.d > 0;
}

bool MATRIX::isRotatedOrSkewed(const MATRIX& m)
{
    if (m.isFloat())
        return (m.fl.b != 0.0f || m.fl.c != 0.0f) && (m.fl.a != 0.0f || m.fl.d != 0.0f);
    return (m.fx.b != 0 || m.fx.c != 0) && (m.fx.a != 0 || m.fx.d != 0);
}

bool MATRIX::equalsFixed(const MATRIX& m, const MATRIX& n, int32_t tol)
{
    return within(m.fx.a, n.fx.a, tol) && within(m.fx.b, n.fx.b, tol) && within(m.fx.c, n.fx.c, tol)
        && within(m.fx.d, n.fx.d, tol) && within(m.tx, n.tx, tol) && within(m.ty, n.ty, tol);
}

bool MATRIX::equalsFloat(const MATRIX& m, const MATRIX& n, float tol)
{
    return withinF(m.fl.a, n.fl.a, tol) && withinF(m.fl.b, n.fl.b, tol) && withinF(m.fl.c, n.fl.c, tol)
        && withinF(m.fl.d, n.fl.d, tol) && std::fabs(double(m.tx) - double(n.tx)) <= tol
        && std::fabs(double(m.ty) - double(n.ty)) <= tol;
}

bool MATRIX::equalsWithin(const MATRIX& m, MATRIX& n, int32_t tol)
{
    if (m.isFloat()) {
        toFloat(n);
        return equalsFloat(m, n, float(tol) * (1.0f / 65536.0f));
    }
    toFixed(n);
    return equalsFixed(m, n, tol);
}

bool MATRIX::equalsLinearWithin(MATRIX& m, MATRIX& n, double tol, bool floatForm)
{
    if (floatForm) {
        toFloat(m);
        toFloat(n);
        float t = float(tol);
        return withinF(m.fl.a, n.fl.a, t) && withinF(m.fl.b, n.fl.b, t) && withinF(m.fl.c, n.fl.c, t)
            && withinF(m.fl.d, n.fl.d, t);
    }
    toFixed(m);
    toFixed(n);
    int64_t t = int64_t(tol);
    return within(m.fx.a, n.fx.a, t) && within(m.fx.b, n.fx.b, t) && within(m.fx.c, n.fx.c, t)
        && within(m.fx.d, n.fx.d, t);
}

} // namespace render
