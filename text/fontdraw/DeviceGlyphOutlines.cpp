/*
 * Turns a run of glyphs into raster edges by letting FreeType walk each outline and call back for
 * its moves, lines and curves. Each callback maps its points to the device through a Walk, which
 * carries the pen, the scale and the contour's start and current point from one call to the next.
 * The builder takes quadratics and straight lines, so cubics are cut up first, and contours are
 * closed explicitly.
 */
#include "text/fontdraw/DeviceGlyphOutlines.h"

#include "render/raster/edges/EdgeBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace platform::fontdraw {

namespace {

struct Point {
    double x, y;
};

// One glyph's decomposition: outline units (26.6 pixels) to the device.
struct Walk {
    render::EdgeBuilder* builder;
    render::MATRIX toDevice;
    double penX, baselineY, scale;
    Point start {}, current {};
    bool open = false;

    // Outline y grows upwards and layout y downwards, hence the minus. With penX 100, baselineY 50
    // and scale 2, the vector (640, 320) is (10, 5) pixels and lands at (120, 40) before the
    // matrix is applied.
    Point device(const FT_Vector& v) const
    {
        const double x = penX + double(v.x) / 64.0 * scale, y = baselineY - double(v.y) / 64.0 * scale;
        return { render::MATRIX::getA(toDevice) * x + render::MATRIX::getC(toDevice) * y + toDevice.tx,
            render::MATRIX::getB(toDevice) * x + render::MATRIX::getD(toDevice) * y + toDevice.ty };
    }
    void quad(const Point& a, const Point& c, const Point& b)
    {
        render::QuadCurve q;
        render::QuadCurve::setCurveF(q, render::FloatPoint { float(a.x), float(a.y) }, render::FloatPoint { float(c.x), float(c.y) },
            render::FloatPoint { float(b.x), float(b.y) });
        builder->addCurve(q);
    }
    void line(const Point& a, const Point& b)
    {
        render::QuadCurve q;
        render::QuadCurve::setLineF(q, render::FloatPoint { float(a.x), float(a.y) }, render::FloatPoint { float(b.x), float(b.y) });
        builder->addCurve(q);
    }
    void close()
    {
        // An exact comparison is enough: equal outline points give identical doubles, and a
        // contour already back at its start needs no extra edge.
        if (open && (current.x != start.x || current.y != start.y))
            line(current, start);
        open = false;
    }
};

Walk& walkOf(void* user) { return *static_cast<Walk*>(user); }

int moveTo(const FT_Vector* to, void* user)
{
    Walk& w = walkOf(user);
    // The previous contour must be closed before its start point is overwritten.
    w.close();
    w.start = w.current = w.device(*to);
    w.open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    Walk& w = walkOf(user);
    const Point p = w.device(*to);
    w.line(w.current, p);
    w.current = p;
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    Walk& w = walkOf(user);
    const Point p = w.device(*to);
    w.quad(w.current, w.device(*control), p);
    w.current = p;
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    Walk& w = walkOf(user);
    const Point p0 = w.current, p1 = w.device(*c1), p2 = w.device(*c2), p3 = w.device(*to);
    // A quadratic through a piece of length 1/n misses the cubic by about
    // |p3 - 3 p2 + 3 p1 - p0| × √3 / 36 / n³.
    const double dx = p3.x - 3 * p2.x + 3 * p1.x - p0.x, dy = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
    const double error = std::sqrt(dx * dx + dy * dy) * std::sqrt(3.0) / 36.0;
    // The error falls with the cube of the piece count: an error of 2 gives cbrt(8) = 2 pieces,
    // each off by 2 / 8 = 0.25. A cubic that is already quadratic gives 0, raised to 1.
    const int32_t pieces = std::clamp(int32_t(std::ceil(std::cbrt(error / 0.25))), 1, 64);
    auto at = [&](double t) {
        const double u = 1 - t;
        return Point { u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y };
    };
    auto slope = [&](double t) {
        const double u = 1 - t;
        return Point { 3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x)),
            3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y)) };
    };
    Point a = p0;
    for (int32_t i = 1; i <= pieces; ++i) {
        const double t0 = double(i - 1) / pieces, t1 = double(i) / pieces, h = t1 - t0;
        // The last piece ends on p3 itself, so rounding leaves no gap before the next segment.
        const Point b = i == pieces ? p3 : at(t1);
        // The control point where the end tangents of the piece meet, taken
        // as the mean of the two one-sided estimates (exact for a quadratic).
        const Point s0 = slope(t0), s1 = slope(t1);
        const Point c { (a.x + s0.x * h / 2 + b.x - s1.x * h / 2) / 2, (a.y + s0.y * h / 2 + b.y - s1.y * h / 2) / 2 };
        w.quad(a, c, b);
        a = b;
    }
    w.current = p3;
    return 0;
}

}

bool addGlyphOutlines(FT_FaceRec_* face, double scale, const uint32_t* glyphs, const double* penX, int32_t count,
    double baselineY, const render::MATRIX& toDevice, render::EdgeBuilder& builder)
{
    // Zero shift and delta keep the coordinates in plain 26.6 units, as Walk::device expects.
    FT_Outline_Funcs funcs {};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            ok = false;
            continue;
        }
        // The glyph slot is reused by the next load, so each outline is decomposed before moving
        // on.
        Walk w { &builder, toDevice, penX[i], baselineY, scale };
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &w) != 0)
            ok = false;
        w.close();
    }
    return ok;
}

} // namespace platform::fontdraw
