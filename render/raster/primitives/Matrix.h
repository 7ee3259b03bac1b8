#pragma once
// The 2-D affine matrix in one of two numeric forms: a..d as 16.16 fixed
// int32 values (type kFixed) or as floats (type kFloat), tx and ty whole
// units (twips) in both. A point maps as x' = a*x + c*y + tx,
// y' = b*x + d*y + ty. Operations that take a non-const operand may convert
// it in place to the other form; their comments say when.
//
// `floatForm` arguments stand for the asking player's choice (content of
// version 8 and later uses floats).

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

struct MATRIX {
    static constexpr uint32_t kFixed = 0;
    static constexpr uint32_t kFloat = 1;
    // Set on a fill matrix once inverted for the span procedures.
    static constexpr uint32_t kFixedInverse = 2;

    struct Fixed {
        int32_t a, b, c, d;
    };
    struct Float {
        float a, b, c, d;
    };
    union {
        Fixed fx;
        Float fl;
    };
    int32_t tx = 0;
    int32_t ty = 0;
    uint32_t type = kFixed;

    MATRIX() : fx { kOne, 0, 0, kOne } { }
    bool isFloat() const { return type == kFloat; }

    static constexpr int32_t kOne = 0x10000;

    // Identity in float form when 'floatForm', else fixed; returns floatForm.
    static bool setIdentity(MATRIX& m, bool floatForm);
    static void setTranslation(int32_t tx, int32_t ty, MATRIX& m, bool floatForm);
    static void setScaleFixed(int32_t a, int32_t d, MATRIX& m);
    static void setScaleFloat(float a, float d, MATRIX& m);
    // 'angle' in 16.16 degrees, through the fixed trigonometry.
    static void setRotationFixed(int32_t angle, MATRIX& m);
    static void setRotationFloat(double degrees, MATRIX& m);
    // Keeps m's form; the fixed form stores v * 65536 truncated.
    static void set(MATRIX& m, double a, double b, double c, double d, int32_t tx, int32_t ty);

    static double getA(const MATRIX& m);
    static double getB(const MATRIX& m);
    static double getC(const MATRIX& m);
    static double getD(const MATRIX& m);
    // In m's form; the fixed form rounds float(v) * 65536.
    static void setA(MATRIX& m, double v);
    static void setB(MATRIX& m, double v);
    static void setC(MATRIX& m, double v);
    static void setD(MATRIX& m, double v);

    static void toFloat(MATRIX& m);
    static void toFixed(MATRIX& m);

    static void transformPoint(const MATRIX& m, const SPOINT& p, SPOINT& out);
    // Float form only; no rounding.
    static void transformPointF(const MATRIX& m, const FloatPoint& p, FloatPoint& out);
    static void deltaTransformPoint(const MATRIX& m, const SPOINT& v, SPOINT& out);
    // Maps (xmin, ymin), (xmax, ymin) and (xmin, ymax).
    static void transformRectCorners(const MATRIX& m, const SRECT& r, SPOINT& p0, SPOINT& p1, SPOINT& p2);
    static void transformRect(const MATRIX& m, const SRECT& r, SRECT& out);
    // An approximate image of the length n; at least 1 when n > 0.
    static int32_t transformLength(const MATRIX& m, int32_t n);

    // 'first' applied, then 'second'; out may alias either. A fixed operand
    // meeting a float one is converted to float in place.
    static void concat(MATRIX& first, MATRIX& second, MATRIX& out);
    // Reads both as floats without changing them; the translation is rounded
    // half up with 'snap', else to nearest. Returns 1.
    static int concatToFloat(const MATRIX& first, const MATRIX& second, MATRIX& out, bool snap);
    // 'out' must differ from m. Returns 0 for a singular m, leaving out the
    // identity in the player's form.
    static int invert(const MATRIX& m, MATRIX& out, bool floatForm);
    // Scale and translate source onto target, anchored at xmin and ymax.
    static void rectToRect(const SRECT& source, const SRECT& target, MATRIX& out, bool floatForm);
    // Float matrix that maps triangle p onto q; false (and the float
    // identity) when p is degenerate.
    static bool mapTriangle(const FloatPoint p[3], const FloatPoint q[3], MATRIX& out);
    // Scales (16.16), rotation (16.16 degrees) and, when 'skewed' is given,
    // whether m holds skew that scale and rotation cannot express.
    static void decompose(const MATRIX& m, SPOINT& scales, int32_t& rotation, bool* skewed, int movieVersion);

    // The matrix at 'ratio' (16.16, 0 start, 0x10000 end). 'floatForm' (the
    // player follows the version-8 rules): both converted to float in place
    // and out float; otherwise a float operand is converted to fixed in
    // place and out fixed. tx and ty by the rounded 16.16 step.
    static void interpolate(MATRIX& start, MATRIX& end, int32_t ratio, MATRIX& out, bool floatForm);

    static bool isIdentity(const MATRIX& m);
    static bool isTranslationOnly(const MATRIX& m);
    static bool isPositiveScaleOnly(const MATRIX& m);
    static bool isRotatedOrSkewed(const MATRIX& m);
    static bool equalsFixed(const MATRIX& m, const MATRIX& n, int32_t tol);
    static bool equalsFloat(const MATRIX& m, const MATRIX& n, float tol);
    // tol in 16.16; n is converted in place to m's form.
    static bool equalsWithin(const MATRIX& m, MATRIX& n, int32_t tol);
    // a..d only; both converted in place to the player's form.
    static bool equalsLinearWithin(MATRIX& m, MATRIX& n, double tol, bool floatForm);
};

} // namespace render
