/*
 * Draws a bitmap as a rectangle of edges whose colour source samples it through an inverse matrix,
 * from target pixels back to bitmap pixels. The drawing routine settles the translation first,
 * then derives the inverse and the edges from that same matrix, so picture and outline stay
 * aligned. Scales that map one bitmap pixel to one target pixel take a direct route; others go
 * through the general product and inversion, in double or fixed arithmetic.
 */
#include "player/display/fills/BitmapFills.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"

#include <cmath>
#include <limits>

namespace coreplayer {

namespace {

// The largest int32_t: inverse terms beyond it are refused before the casts, which could not
// represent them.
constexpr double kMaxTerm = 2147483647.0;
constexpr int32_t kTwipsPerPixelFixed = 20 << 16;

// Scale terms are plain numbers here, but the translation's unit varies: affineOf keeps the
// matrix's own, while invertInto expects 16.16.
struct Affine {
    double a, b, c, d, tx, ty;
};

Affine affineOf(const render::MATRIX& m)
{
    return { render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m), render::MATRIX::getD(m), double(m.tx), double(m.ty) };
}

void setIdentity(render::MATRIX& out)
{
    out = render::MATRIX();
    out.type = render::MATRIX::kFixed;
}

// Inverts p (translation in 16.16 target pixels) into 16.16 terms.
bool invertInto(const Affine& p, render::MATRIX& out)
{
    double ia, ib, ic, id;
    // Without skew each axis inverts alone, so only a zero scale can fail here and no determinant
    // is needed.
    if (p.b == 0 && p.c == 0) {
        if (p.a == 0 || p.d == 0)
            return false;
        ia = 65536 / p.a;
        id = 65536 / p.d;
        ib = ic = 0;
    } else {
        const double det = p.a * p.d - p.b * p.c;
        if (det == 0 || !std::isfinite(det))
            return false;
        ia = p.d / det * 65536;
        ib = -p.b / det * 65536;
        ic = -p.c / det * 65536;
        id = p.a / det * 65536;
    }
    // ia to id already carry the factor 65536, and so does p's translation, so one factor is
    // divided out. With p.a = 2 and p.tx = 3 pixels (196608), ia is 32768 and tx becomes -98304,
    // that is -1.5 pixels.
    const double tx = -(ia * p.tx + ic * p.ty) / 65536;
    const double ty = -(ib * p.tx + id * p.ty) / 65536;
    const double terms[6] = { ia, ib, ic, id, tx, ty };
    // All six terms are checked before out is written, so a failure leaves it untouched for the
    // caller to reset.
    for (double t : terms) {
        if (!std::isfinite(t) || std::fabs(std::nearbyint(t)) > kMaxTerm)
            return false;
    }
    out.type = render::MATRIX::kFixed;
    out.fx = { int32_t(std::nearbyint(ia)), int32_t(std::nearbyint(ib)), int32_t(std::nearbyint(ic)),
        int32_t(std::nearbyint(id)) };
    out.tx = int32_t(std::nearbyint(tx));
    out.ty = int32_t(std::nearbyint(ty));
    return true;
}

int64_t fixedMul(int64_t a, int64_t b) { return (a * b) >> 16; }

} // namespace

bool computeBitmapFillMatrix(const render::MATRIX& node, const render::MATRIX& bitmap, int32_t antialias, render::MATRIX& out,
    bool floatPlayer)
{
    const double s = antialias > 0 ? antialias : 1;
    Affine p;
    if (floatPlayer) {
        const Affine m = affineOf(node), b = affineOf(bitmap);
        p = { (b.a * m.a + b.b * m.c) / s, (b.a * m.b + b.b * m.d) / s, (b.c * m.a + b.d * m.c) / s,
            (b.c * m.b + b.d * m.d) / s, (b.tx * m.a + b.ty * m.c + m.tx) / s * 65536,
            (b.tx * m.b + b.ty * m.d + m.ty) / s * 65536 };
    } else {
        // Fixed arithmetic for the product, as the fixed-form player keeps it.
        render::MATRIX m = node, b = bitmap;
        if (m.isFloat())
            render::MATRIX::toFixed(m);
        if (b.isFloat())
            render::MATRIX::toFixed(b);
        const int64_t a = fixedMul(b.fx.a, m.fx.a) + fixedMul(b.fx.b, m.fx.c);
        const int64_t bb = fixedMul(b.fx.a, m.fx.b) + fixedMul(b.fx.b, m.fx.d);
        const int64_t c = fixedMul(b.fx.c, m.fx.a) + fixedMul(b.fx.d, m.fx.c);
        const int64_t d = fixedMul(b.fx.c, m.fx.b) + fixedMul(b.fx.d, m.fx.d);
        const int64_t tx = fixedMul(int64_t(b.tx) << 16, m.fx.a) + fixedMul(int64_t(b.ty) << 16, m.fx.c)
            + (int64_t(m.tx) << 16);
        const int64_t ty = fixedMul(int64_t(b.tx) << 16, m.fx.b) + fixedMul(int64_t(b.ty) << 16, m.fx.d)
            + (int64_t(m.ty) << 16);
        // Integer division drops the fraction here, so this branch can differ from the double one
        // in the last bits.
        const int64_t is = int64_t(s);
        p = { double(a / is) / 65536, double(bb / is) / 65536, double(c / is) / 65536, double(d / is) / 65536,
            double(tx / is), double(ty / is) };
    }
    if (invertInto(p, out))
        return true;
    setIdentity(out);
    return false;
}

bool isPixelExact(const render::MATRIX& matrix, int32_t antialias)
{
    if (!render::MATRIX::isPositiveScaleOnly(matrix))
        return false;
    // The scale at which one pixel of 20 twips covers exactly antialias sub-samples: 0.2 for
    // antialias 4.
    const double unit = double(antialias) / 20;
    return std::fabs(render::MATRIX::getA(matrix) - unit) <= kPixelExactTolerance
        && std::fabs(render::MATRIX::getD(matrix) - unit) <= kPixelExactTolerance;
}

bool drawBitmapRectangle(const BitmapRectangle& what, const render::MATRIX& matrix, const RectangleTarget& target,
    bool floatPlayer, render::RasterContext* context, render::RColor& source, render::REdge*& edges, render::RasterPool& pool)
{
    render::SBitmapCore* bitmap = what.bitmap;
    // A bitmap without bits is accepted only when its pixels come from an external source.
    if (!bitmap || (!bitmap->hasBits() && !what.hasExternalSource))
        return false;
    const int32_t s = target.antialias;
    render::MATRIX m = matrix;
    render::MATRIX forward;
    render::MATRIX::setScaleFixed(kTwipsPerPixelFixed, kTwipsPerPixelFixed, forward);
    RectangleBitmap rectBitmap { bitmap, what.snapEdges, bitmap->hasAlpha(), what.smoothing };
    // A clip layer needs only its outline, so no bitmap fill or inverse is set up.
    if (what.clipLayer) {
        render::RColor::setKind(source, render::ColorKind::ClipMask);
    } else {
        render::MATRIX inverse;
        if (what.fullDraw) {
            const bool exact = isPixelExact(m, s);
            // Rounds the translation to a whole pixel; the mask works only when s is a power of
            // two. With s = 4, 5 becomes 4 and 6 becomes 8. This must precede the inverse and the
            // edges, which both read m.
            if (s >= 2 && (what.snapping == PixelSnapping::Always || (what.snapping == PixelSnapping::Auto && exact))) {
                m.tx = (m.tx + s / 2) & ~(s - 1);
                m.ty = (m.ty + s / 2) & ~(s - 1);
            }
            // At exact scale only the translation is left to invert: m.tx = 8 with s = 4 gives
            // -131072, or -2 pixels in 16.16. The 64-bit product keeps large translations from
            // overflowing.
            if (exact) {
                inverse.type = render::MATRIX::kFixed;
                inverse.tx = int32_t(-(int64_t(m.tx) * 65536 / s));
                inverse.ty = int32_t(-(int64_t(m.ty) * 65536 / s));
            } else {
                computeBitmapFillMatrix(m, forward, s, inverse, floatPlayer);
            }
        }
        render::setupBitmap(source, &what.colorTransform, bitmap, forward, true, what.smoothing);
        // The fill data exist only for this kind, so they are touched only after setupBitmap has
        // chosen it.
        if (source.kind == render::ColorKind::Bitmap) {
            render::BitmapFillData& data = render::bitmapDataOf(source);
            data.inverse = inverse;
            data.inverse.type = render::MATRIX::kFixedInverse;
            const render::ColorTransform& ct = what.colorTransform;
            // An opaque bitmap still shows what lies behind it when the colour transform
            // multiplies alpha by less than 256 or adds a negative amount.
            const bool lowersAlpha = ((ct.kind & render::ColorTransform::kMultiply) && ct.terms.aMul < 256)
                || ((ct.kind & render::ColorTransform::kAdd) && ct.terms.aAdd < 0);
            source.seeThrough = rectBitmap.hasAlpha || lowersAlpha ? 1 : 0;
        }
        // Comes last because the source's inverse and seeThrough must already be set when the
        // cache is built from it.
        if (what.fullDraw && context)
            render::RColor::buildCache(source, context);
    }
    // In twips, ordered xmin, xmax, ymin, ymax: a bitmap of 100 by 50 pixels gives 0, 2000, 0,
    // 1000.
    render::SRECT bounds { 0, bitmap->width() * 20, 0, bitmap->height() * 20 };
    addRectangleEdges(bounds, m, &source, target, edges, nullptr, pool, &rectBitmap);
    // Moves the finished edges only; the inverse computed above keeps its values.
    if (what.snapEdges)
        snapRectangleEdges(edges, s);
    return true;
}

} // namespace coreplayer
