/*
 * Paints a scene with cairo into an image of premultiplied words, and separately maps the pixels
 * that its path outlines touch. Painting walks the items in order, and groups recursively, through
 * one context whose operator goes back to OVER after each item, because later drawing relies on
 * finding it so. Strokes add polygons of their own where cairo cuts a long miter down to a bevel.
 * The outline maps do not use cairo: they sample the path segments directly.
 */
#include "tools/rasterscene/cairo/CairoScene.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace rasterscene::oracle {

namespace {

// Blend numbers without a case, such as 0, 1 or 9, paint as plain OVER.
cairo_operator_t operatorOf(uint8_t blend)
{
    switch (blend) {
    case 3: return CAIRO_OPERATOR_MULTIPLY;
    case 4: return CAIRO_OPERATOR_SCREEN;
    case 5: return CAIRO_OPERATOR_LIGHTEN;
    case 6: return CAIRO_OPERATOR_DARKEN;
    case 7: return CAIRO_OPERATOR_DIFFERENCE;
    case 8: return CAIRO_OPERATOR_ADD;
    case 11: return CAIRO_OPERATOR_DEST_IN;
    case 12: return CAIRO_OPERATOR_DEST_OUT;
    case 13: return CAIRO_OPERATOR_OVERLAY;
    case 14: return CAIRO_OPERATOR_HARD_LIGHT;
    default: return CAIRO_OPERATOR_OVER;
    }
}

// The focal ratio as a gradient source holds it: a 9-bit value over 256,
// kept within +-250/256.
double focalRatio(double focal)
{
    // 1.0 rounds to 256, is held to 255 and then to 250, giving 0.977; 0.5 stays 0.5. This keeps
    // the focal point strictly inside the circle, where cairo's radial gradient covers the whole
    // plane.
    int32_t v = std::clamp(int32_t(std::lround(focal * 256)), -256, 255);
    return std::clamp(v, -250, 250) / 256.0;
}

void addStops(cairo_pattern_t* p, const Paint& paint)
{
    for (const GradientStop& s : paint.stops) {
        uint32_t c = s.color;
        cairo_pattern_add_color_stop_rgba(p, s.ratio / 256.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
            (c & 0xff) / 255.0, (c >> 24) / 255.0);
    }
    cairo_pattern_set_extend(p, paint.spread == 4 ? CAIRO_EXTEND_REFLECT : paint.spread == 8 ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_matrix_t m;
    // A pattern matrix maps user space to pattern space, so this moves sampling from a pixel's
    // centre to its corner. The half is in scene pixels: at supersample 2 the samples of pixel x
    // fall at x - 0.25 and x + 0.25.
    cairo_matrix_init_translate(&m, -0.5, -0.5);
    cairo_pattern_set_matrix(p, &m);
}

void setSource(cairo_t* cr, const Paint& paint)
{
    if (paint.kind == Paint::Kind::Solid) {
        uint32_t c = paint.color;
        cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0);
        return;
    }
    if (paint.kind == Paint::Kind::Bitmap) {
        render::SBitmapCore& bitmap = *paint.bitmap;
        bitmap.lockBits(false);
        cairo_surface_t* image = cairo_image_surface_create_for_data(bitmap.getBits(), CAIRO_FORMAT_ARGB32,
            bitmap.width(), bitmap.height(), bitmap.rowBytes());
        cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
        const double* m = paint.matrix;
        cairo_matrix_t placement;
        cairo_matrix_init(&placement, m[0], m[1], m[2], m[3], m[4], m[5]);
        // paint.matrix places the bitmap in the scene, while cairo wants the way from scene to
        // bitmap.
        cairo_matrix_invert(&placement);
        cairo_pattern_set_matrix(p, &placement);
        cairo_pattern_set_extend(p, paint.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
        cairo_pattern_set_filter(p, paint.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        // The pattern holds the surface; a plain bitmap's bits stay where
        // they are, and its owner keeps them until the scene is painted.
        cairo_surface_destroy(image);
        bitmap.unlockBits();
        return;
    }
    cairo_pattern_t* p;
    const double* g = paint.geometry;
    // Linear geometry holds two end points, radial geometry a centre and a radius. The focal point
    // moves only along x: centre 100, radius 50 and ratio 0.5 put it at 125, where the gradient
    // starts.
    if (paint.kind == Paint::Kind::Linear)
        p = cairo_pattern_create_linear(g[0], g[1], g[2], g[3]);
    else
        p = cairo_pattern_create_radial(g[0] + focalRatio(paint.focal) * g[2], g[1], 0, g[0], g[1], g[2]);
    addStops(p, paint);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// The path of a fill, or with 'openClose' of a stroke with the no-close
// flag, where Z is a line back to the start.
void tracePath(cairo_t* cr, const Item& shape, bool openClose = false)
{
    cairo_new_path(cr);
    double x = 0, y = 0, sx = 0, sy = 0;
    for (const Segment& s : shape.path) {
        switch (s.kind) {
        case Segment::Kind::Move:
            cairo_move_to(cr, s.x, s.y);
            sx = s.x;
            sy = s.y;
            break;
        case Segment::Kind::Line:
            cairo_line_to(cr, s.x, s.y);
            break;
        case Segment::Kind::Quad:
            // Cairo takes only cubics: each control lies two thirds of the way from an end to the
            // quadratic's control. From 0 to 9 with control 3, they are 2 and 5.
            cairo_curve_to(cr, x + 2.0 / 3 * (s.cx - x), y + 2.0 / 3 * (s.cy - y), s.x + 2.0 / 3 * (s.cx - s.x),
                s.y + 2.0 / 3 * (s.cy - s.y), s.x, s.y);
            break;
        case Segment::Kind::Close:
            if (openClose) {
                // No line is needed when the path is already at its start. The move begins a new
                // sub-path, so the stroke gets caps here and not a join.
                if (x != sx || y != sy)
                    cairo_line_to(cr, sx, sy);
                cairo_move_to(cr, sx, sy);
            } else {
                cairo_close_path(cr);
            }
            break;
        }
        cairo_get_current_point(cr, &x, &y);
    }
}

struct Vec {
    double x, y;
};
// A zero vector stays zero, so corner() finds a cross product of 0 and adds nothing there.
Vec unit(double x, double y)
{
    double n = std::hypot(x, y);
    return n > 0 ? Vec { x / n, y / n } : Vec { 0, 0 };
}

// Where cairo bevels a miter longer than the limit, the stroker cuts it
// square at limit / 2 from the corner: the piece between the bevel and the
// cut, as a polygon, for every such corner of the path.
void addCutMiters(cairo_t* cr, const Item& shape)
{
    double h = shape.stroke.width / 2, limit = shape.stroke.miterLimit;
    auto corner = [&](Vec c, Vec u, Vec v) {
        // The second condition is cairo's own test that a miter fits: with limit 3 a right angle
        // gives 9 and is left alone, while dot = -0.9 gives 0.9 and is cut. Parallel directions
        // are left out because on an exact reversal the normals cancel and there is no bisector.
        double dot = u.x * v.x + u.y * v.y, cross = u.x * v.y - u.y * v.x;
        if (std::fabs(cross) < 1e-9 || 2 <= limit * limit * (1 + dot))
            return;
        // The normals must point to the outer side of the turn: if v heads towards n1, both are
        // flipped.
        Vec n1 { u.y, -u.x }, n2 { v.y, -v.x };
        if (n1.x * v.x + n1.y * v.y > 0) {
            n1 = { -n1.x, -n1.y };
            n2 = { -n2.x, -n2.y };
        }
        Vec b = unit(n1.x + n2.x, n1.y + n2.y);
        double d = limit * h;
        // s1 and s2 are how far each outer edge runs on before it meets the cut at distance d
        // along the bisector b. For u = (1, 0), v = (0, 1), h = 1, limit = 1 and c at the origin,
        // both are 0.414, and the polygon is (0, -1), (0.414, -1), (1, -0.414), (1, 0).
        double s1 = (d - h * (n1.x * b.x + n1.y * b.y)) / (u.x * b.x + u.y * b.y);
        double s2 = (d - h * (n2.x * b.x + n2.y * b.y)) / -(v.x * b.x + v.y * b.y);
        Vec e { c.x + h * n1.x, c.y + h * n1.y }, f { c.x + h * n2.x, c.y + h * n2.y };
        cairo_move_to(cr, e.x, e.y);
        cairo_line_to(cr, e.x + u.x * s1, e.y + u.y * s1);
        cairo_line_to(cr, f.x - v.x * s2, f.y - v.y * s2);
        cairo_line_to(cr, f.x, f.y);
        cairo_close_path(cr);
    };
    // Each sub-path: its segments' end tangents, joined in order (and the
    // last to the first when it closes).
    struct Piece {
        Vec from, to;       // start and end points
        Vec in, out;        // tangents at the start and the end
    };
    std::vector<Piece> pieces;
    // For a closed triangle A, B, C the pieces are AB, BC and CA: the loop handles the corners at
    // B and C, the closing step the one at A.
    auto flush = [&](bool closed) {
        for (size_t i = 1; i < pieces.size(); ++i)
            corner(pieces[i].from, pieces[i - 1].out, pieces[i].in);
        if (closed && pieces.size() > 1)
            corner(pieces.front().from, pieces.back().out, pieces.front().in);
        pieces.clear();
    };
    Vec at {}, start {};
    cairo_new_path(cr);
    for (const Segment& s : shape.path) {
        Vec to { s.x, s.y };
        switch (s.kind) {
        case Segment::Kind::Move:
            flush(false);
            at = start = to;
            break;
        case Segment::Kind::Line:
            // Zero-length lines are dropped, so the segments on either side of one still meet as
            // neighbours.
            if (to.x != at.x || to.y != at.y)
                pieces.push_back({ at, to, unit(to.x - at.x, to.y - at.y), unit(to.x - at.x, to.y - at.y) });
            at = to;
            break;
        case Segment::Kind::Quad:
            pieces.push_back({ at, to, unit(s.cx - at.x, s.cy - at.y), unit(to.x - s.cx, to.y - s.cy) });
            at = to;
            break;
        case Segment::Kind::Close:
            if (at.x != start.x || at.y != start.y)
                pieces.push_back({ at, start, unit(start.x - at.x, start.y - at.y), unit(start.x - at.x, start.y - at.y) });
            flush(!(shape.stroke.flags & Stroke::kNoClose));
            at = start;
            break;
        }
    }
    flush(false);
}

void strokeItem(cairo_t* cr, const Item& item)
{
    const Stroke& stroke = item.stroke;
    uint16_t caps = stroke.flags & Stroke::kEndCapMask, joins = stroke.flags & Stroke::kJoinMask;
    // The stroke is built opaque in a group and laid down once, so alpha and blend act on its
    // whole shape. Popping the group also restores the graphics state, which drops the ADD
    // operator and fill rule set inside.
    cairo_push_group(cr);
    tracePath(cr, item, item.stroke.flags & Stroke::kNoClose);
    cairo_set_line_width(cr, stroke.width);
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    if (caps == Stroke::kEndCapNone)
        cap = CAIRO_LINE_CAP_BUTT;
    else if (caps == Stroke::kEndCapSquare)
        cap = CAIRO_LINE_CAP_SQUARE;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    if (joins == Stroke::kJoinBevel)
        join = CAIRO_LINE_JOIN_BEVEL;
    else if (joins == Stroke::kJoinMiter)
        join = CAIRO_LINE_JOIN_MITER;
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    cairo_set_miter_limit(cr, stroke.miterLimit);
    uint32_t c = stroke.color;
    cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
    cairo_stroke(cr);
    if (joins == Stroke::kJoinMiter) {
        // Pieces beside the bevels: their seams add up to whole coverage.
        addCutMiters(cr, item);
        // Where a bevel covers 0.4 of a pixel and the added piece the other 0.6, ADD gives 1; OVER
        // would give 0.76.
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, operatorOf(item.blend));
    cairo_paint_with_alpha(cr, (c >> 24) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void paintItems(cairo_t* cr, const std::vector<Item>& items)
{
    for (const Item& item : items) {
        if (item.isGroup) {
            // Children blend among themselves on an empty layer, and the group's own blend then
            // applies to the finished layer.
            cairo_push_group(cr);
            paintItems(cr, item.children);
            cairo_pop_group_to_source(cr);
            cairo_set_operator(cr, operatorOf(item.blend));
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            continue;
        }
        // The fill goes first so that the stroke lies over it; cairo_fill empties the path, and
        // strokeItem traces it again.
        if (item.filled) {
            tracePath(cr, item);
            cairo_set_fill_rule(cr, item.rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            setSource(cr, item.paint);
            cairo_set_operator(cr, operatorOf(item.blend));
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        if (item.stroked)
            strokeItem(cr, item);
    }
}

void markSegment(std::vector<uint8_t>& map, int32_t w, int32_t h, double x0, double y0, double cx, double cy, double x1,
    double y1)
{
    // The control polygon is at least as long as the curve, so eight steps per pixel of it keep
    // samples close: a straight 3-pixel line gets 24. The minimum of one avoids dividing by zero
    // and still marks a lone point.
    double length = std::hypot(cx - x0, cy - y0) + std::hypot(x1 - cx, y1 - cy);
    int steps = std::max(1, int(length * 8));
    for (int i = 0; i <= steps; ++i) {
        double t = double(i) / steps, u = 1 - t;
        double x = u * u * x0 + 2 * u * t * cx + t * t * x1;
        double y = u * u * y0 + 2 * u * t * cy + t * t * y1;
        int32_t px = int32_t(std::floor(x)), py = int32_t(std::floor(y));
        // A point on a pixel boundary touches both pixels.
        for (int32_t dy = -1; dy <= 0; ++dy)
            for (int32_t dx = -1; dx <= 0; ++dx) {
                int32_t qx = px + dx, qy = py + dy;
                // x = 5.0 marks columns 4 and 5, x = 5.3 only column 5; a point on a pixel corner
                // touches four pixels.
                bool onX = dx == 0 || x == std::floor(x);
                bool onY = dy == 0 || y == std::floor(y);
                if (onX && onY && qx >= 0 && qy >= 0 && qx < w && qy < h)
                    map[size_t(qy) * size_t(w) + size_t(qx)] = 1;
            }
    }
}

// Only the path itself is marked, whether filled or stroked; the stroke's width plays no part.
void markItems(std::vector<uint8_t>& map, int32_t w, int32_t h, const std::vector<Item>& items)
{
    for (const Item& item : items) {
        if (item.isGroup) {
            markItems(map, w, h, item.children);
            continue;
        }
        double sx = 0, sy = 0, x = 0, y = 0;
        auto line = [&](double tx, double ty) { markSegment(map, w, h, x, y, (x + tx) / 2, (y + ty) / 2, tx, ty); };
        for (const Segment& s : item.path) {
            switch (s.kind) {
            case Segment::Kind::Move:
                // A fill closes an open sub-path by itself, so that edge is marked too.
                line(sx, sy);
                sx = x = s.x;
                sy = y = s.y;
                break;
            case Segment::Kind::Line:
                line(s.x, s.y);
                x = s.x;
                y = s.y;
                break;
            case Segment::Kind::Quad:
                markSegment(map, w, h, x, y, s.cx, s.cy, s.x, s.y);
                x = s.x;
                y = s.y;
                break;
            case Segment::Kind::Close:
                line(sx, sy);
                x = sx;
                y = sy;
                break;
            }
        }
        line(sx, sy);
    }
}

} // namespace

Image paintWithCairo(const Scene& scene, int32_t supersample, double shiftY)
{
    int32_t k = std::max(supersample, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.width * k, scene.height * k);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    // Cairo applies the later call first: points are shifted in scene pixels, then scaled. With k
    // = 4 and shiftY = 0.25, y = 2 lands at 9 on the surface.
    cairo_scale(cr, k, k);
    cairo_translate(cr, 0, shiftY);
    if (scene.hasBackground) {
        uint32_t c = scene.background;
        cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    paintItems(cr, scene.items);
    cairo_surface_flush(surface);
    Image image;
    image.width = scene.width;
    image.height = scene.height;
    image.pixels.resize(size_t(scene.width) * size_t(scene.height));
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < scene.height; ++y)
        for (int32_t x = 0; x < scene.width; ++x) {
            uint32_t sums[4] = {};
            for (int32_t dy = 0; dy < k; ++dy) {
                // The stride counts bytes and may exceed the width of the pixels, so each row is
                // found by byte offset.
                const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y * k + dy) * size_t(stride));
                for (int32_t dx = 0; dx < k; ++dx)
                    for (int c = 0; c < 4; ++c)
                        sums[c] += (row[x * k + dx] >> (8 * c)) & 0xff;
            }
            // Adding half of n rounds to nearest: with k = 2, channel values 255, 255, 0 and 0 sum
            // to 510 and give 128. Premultiplied channels can be averaged one by one.
            uint32_t n = uint32_t(k * k), value = 0;
            for (int c = 0; c < 4; ++c)
                value |= ((sums[c] + n / 2) / n) << (8 * c);
            image.pixels[size_t(y) * size_t(scene.width) + size_t(x)] = value;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

std::vector<uint8_t> outlinePixels(const Scene& scene)
{
    std::vector<uint8_t> map(size_t(scene.width) * size_t(scene.height), 0);
    markItems(map, scene.width, scene.height, scene.items);
    return map;
}

// Pixels far outside every shape count as interior too, since only nearness to an outline matters.
std::vector<uint8_t> interiorPixels(const Scene& scene)
{
    std::vector<uint8_t> outline = outlinePixels(scene);
    int32_t w = scene.width, h = scene.height;
    std::vector<uint8_t> interior(outline.size(), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool clear = true;
            for (int32_t dy = -1; dy <= 1 && clear; ++dy)
                for (int32_t dx = -1; dx <= 1 && clear; ++dx) {
                    // Neighbours beyond the border are replaced by the nearest pixel inside, so
                    // the border itself does not count as outline.
                    int32_t qx = std::clamp(x + dx, 0, w - 1), qy = std::clamp(y + dy, 0, h - 1);
                    clear = !outline[size_t(qy) * size_t(w) + size_t(qx)];
                }
            interior[size_t(y) * size_t(w) + size_t(x)] = clear;
        }
    return interior;
}

} // namespace rasterscene::oracle
