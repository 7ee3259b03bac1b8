/*
 * Turns lists of path points into shape tags and, for a second painter, into JSON. The path
 * builders make the lists, recordsOf converts one to pen-relative edges and boundsOf measures it.
 * writeSolidScene and sceneJson read the same SceneShape list, so both pictures come from the same
 * integers. Nothing here adds a closing edge, so a filled path has to end on its own first point.
 */
#pragma once
// Shapes given as absolute paths in twips, written into a movie as shape
// characters and described as JSON for an outside painter of the same
// paths.

#include "tests/player/display/nodedraw/DrawTestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

// For 'Q', x and y are the control point and x2, y2 the end. For other kinds x2, y2 stay 0 and are
// no point of the path.
struct PathOp {
    char kind;   // 'M' move, 'L' line, 'Q' quadratic (control, end)
    int32_t x, y, x2 = 0, y2 = 0;
};

struct SceneShape {
    std::vector<PathOp> ops;
    qvx::Rgba colour;
    bool nonZero = false;   // DefineShape4 with the winding-rule flag
};

// Eight quadratic arcs of 45 degrees. Each control point lies where the end tangents meet, at r /
// cos(22.5 degrees): with r = 900 the first arc has control (900, 373) and end (636, 636) from the
// centre.
inline std::vector<PathOp> circlePath(int32_t cx, int32_t cy, int32_t r)
{
    std::vector<PathOp> ops { { 'M', cx + r, cy } };
    const double k = 1.0 / std::cos(M_PI / 8);
    for (int i = 1; i <= 8; ++i) {
        const double mid = (i - 0.5) * M_PI / 4, end = i * M_PI / 4;
        // The last arc takes the start point itself, so rounding cannot leave the outline open.
        ops.push_back({ 'Q', cx + int32_t(std::lround(r * k * std::cos(mid))), cy + int32_t(std::lround(r * k * std::sin(mid))),
            i == 8 ? cx + r : cx + int32_t(std::lround(r * std::cos(end))), i == 8 ? cy : cy + int32_t(std::lround(r * std::sin(end))) });
    }
    return ops;
}

// A five-pointed star drawn as one self-crossing outline.
inline std::vector<PathOp> starPath(int32_t cx, int32_t cy, int32_t r)
{
    std::vector<PathOp> ops;
    for (int i = 0; i <= 5; ++i) {
        // Steps two corners at a time (0, 2, 4, 1, 3, 0), starting at the top as y runs down. The
        // outline winds twice round the centre, which non-zero fills and even-odd leaves empty.
        const double a = -M_PI / 2 + (i * 2 % 5) * 2 * M_PI / 5;
        ops.push_back({ i == 0 ? 'M' : 'L', cx + int32_t(std::lround(r * std::cos(a))), cy + int32_t(std::lround(r * std::sin(a))) });
    }
    ops.back().x = ops.front().x;
    ops.back().y = ops.front().y;
    return ops;
}

// fill and line are one-based style indices; fill 0 selects none.
inline qvx::ShapeRecords recordsOf(const std::vector<PathOp>& ops, uint32_t fill, std::optional<uint32_t> line = {})
{
    qvx::ShapeRecords r;
    int32_t px = 0, py = 0;
    for (const PathOp& op : ops) {
        if (op.kind == 'M') {
            r.change({ std::pair { op.x, op.y }, fill ? std::optional<uint32_t>(fill) : std::nullopt, std::nullopt, line, std::nullopt });
            px = op.x;
            py = op.y;
        } else if (op.kind == 'L') {
            r.lineBy(op.x - px, op.y - py);
            px = op.x;
            py = op.y;
        } else {
            // The control is relative to the pen, the end to the control: from (2400, 400), Q
            // 2900,1200,2400,2000 gives (500, 800) and (-500, 800).
            r.curveBy(op.x - px, op.y - py, op.x2 - op.x, op.y2 - op.y);
            px = op.x2;
            py = op.y2;
        }
    }
    return r;
}

// Control points count too, so the box may exceed the curve but never cuts it. grow leaves room
// for a stroke's half width. An empty path returns the inverted starting limits.
inline qvx::Rect boundsOf(const std::vector<PathOp>& ops, int32_t grow = 0)
{
    qvx::Rect b { INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN };
    auto add = [&](int32_t x, int32_t y) {
        b.xmin = std::min(b.xmin, x - grow);
        b.xmax = std::max(b.xmax, x + grow);
        b.ymin = std::min(b.ymin, y - grow);
        b.ymax = std::max(b.ymax, y + grow);
    };
    for (const PathOp& op : ops) {
        add(op.x, op.y);
        if (op.kind == 'Q')
            add(op.x2, op.y2);
    }
    return b;
}

// The outline of an axis-aligned rectangle (twips).
inline std::vector<PathOp> rectanglePath(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return {{'M', x0, y0}, {'L', x1, y0}, {'L', x1, y1}, {'L', x0, y1}, {'L', x0, y0}};
}

// Two filled outlines (drawn in this order) as one shape character.
inline void defineTwoFillShape(qvx::TagList& w, uint16_t id, const qvx::Rect& bounds, const std::vector<PathOp>& first,
                               qvx::Rgba firstColour, const std::vector<PathOp>& second, qvx::Rgba secondColour)
{
    qvx::StyleArrays s;
    s.fills = {qvx::FillStyle::solid(firstColour), qvx::FillStyle::solid(secondColour)};
    qvx::ShapeRecords records = recordsOf(first, 1);
    qvx::ShapeRecords more = recordsOf(second, 2);
    // Joining works because second opens with an 'M', whose change record moves the pen and
    // selects fill 2.
    records.records.insert(records.records.end(), more.records.begin(), more.records.end());
    defineShapeTag(w, 32, id, bounds, qvx::shapeBody(3, s, records));
}

// Each shape as character i + 1 placed at depth i + 1.
inline void writeSolidScene(qvx::QvxWriter& w, const std::vector<SceneShape>& shapes)
{
    for (size_t i = 0; i < shapes.size(); ++i) {
        const SceneShape& s = shapes[i];
        qvx::StyleArrays styles;
        styles.fills = { qvx::FillStyle::solid(s.colour) };
        // Tag code, body version and flag must switch together, since the winding flag goes with
        // tag 83.
        const uint16_t code = s.nonZero ? 83 : 32;
        defineShapeTag(w, code, uint16_t(i + 1), boundsOf(s.ops), qvx::shapeBody(s.nonZero ? 4 : 3, styles, recordsOf(s.ops, 1)),
            s.nonZero ? 0x04 : 0);
        w.placeObject(placed(uint16_t(i + 1), uint16_t(i + 1)));
    }
}

// Shapes keep their list order, which is also their depth order. A curve becomes
// ["Q",6200,2800,5800,4600], still in absolute twips.
inline std::string sceneJson(const std::vector<SceneShape>& shapes, int32_t width, int32_t height)
{
    std::ostringstream o;
    o << "{\"width\": " << width << ", \"height\": " << height << ", \"shapes\": [";
    for (size_t i = 0; i < shapes.size(); ++i) {
        const SceneShape& s = shapes[i];
        o << (i ? "," : "") << "{\"rule\": \"" << (s.nonZero ? "nonzero" : "evenodd") << "\", \"colour\": [" << int(s.colour.r)
          << "," << int(s.colour.g) << "," << int(s.colour.b) << "," << int(s.colour.a) << "], \"ops\": [";
        for (size_t j = 0; j < s.ops.size(); ++j) {
            const PathOp& op = s.ops[j];
            o << (j ? "," : "") << "[\"" << op.kind << "\"," << op.x << "," << op.y;
            if (op.kind == 'Q')
                o << "," << op.x2 << "," << op.y2;
            o << "]";
        }
        o << "]}";
    }
    o << "]}";
    return o.str();
}

} // namespace coreplayer::test
