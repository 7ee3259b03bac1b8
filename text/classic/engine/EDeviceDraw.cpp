// The embedded-font half's outlines: glyph shapes into the display node's
// edges, rectangles and lines into the field's, each filled by a solid
// colour source made once per colour and list.

#include "text/classic/engine/EDevice.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/fills/RectangleEdges.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/SolidColors.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/Stroker.h"
#include "text/classic/engine/RichEdit.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

namespace {

// At least 1, so callers can divide by it or use it as a line width even without a display state.
int32_t antialiasOf(const GlyphCanvas& canvas) { return canvas.display && canvas.display->antialias > 0 ? canvas.display->antialias : 1; }

// Rounds t to a multiple of factor, which must not be 0. With factor 4, 5 gives 4 and 7 gives 8; a
// negative remainder never reaches half, so -7 moves towards zero to -4.
int32_t snapToSubsamples(int32_t t, int32_t factor)
{
    const int32_t half = factor / 2;
    int32_t r = t % factor;
    if (r >= half) {
        t += half;
        r = t % factor;
    }
    return t - r;
}

}

void EDevice::addEdges(render::REdge* edges, NodeEdges& list) { prependEdges(edges, list.edges); }

// Edges already inside are relinked as they are; the others are cut where they cross a side, and
// their pieces are emitted as new edges. Each edge must run downwards, anchor1.y to anchor2.y,
// since emit clamps the control point between those two. The list comes back in a different order,
// and the input list must not be used afterwards because its links are rewritten.
render::REdge* EDevice::clampEdgesToStrip(render::REdge* edges, int32_t xmin, int32_t xmax, render::RasterPool& pool)
{
    render::REdge* out = nullptr;
    auto emit = [&](const render::REdge& like, render::SPOINT a, render::SPOINT c, render::SPOINT b, bool line) {
        // A horizontal piece spans no scan line and adds nothing to the fill, so it is dropped.
        if (a.y == b.y)
            return;
        // The new edge starts as a copy of the one it was cut from, which carries over its colours
        // and other fields; the links and geometry are then set afresh.
        render::REdge* e = new (pool.allocateUninitialized(sizeof(render::REdge))) render::REdge;
        *e = like;
        e->bucketNext = nullptr;
        e->anchor1 = a;
        e->anchor2 = b;
        e->isLine = line ? 1 : 0;
        e->control = line ? render::SPOINT { (a.x + b.x) >> 1, (a.y + b.y) >> 1 } : render::SPOINT { c.x, std::clamp(c.y, a.y, b.y) };
        e->next = out;
        out = e;
    };
    for (render::REdge* e = edges; e;) {
        // Read before the edge is relinked, because the inside case overwrites e->next.
        render::REdge* next = e->next;
        const double x0 = e->anchor1.x, x1 = e->control.x, x2 = e->anchor2.x;
        const double y0 = e->anchor1.y, y1 = e->control.y, y2 = e->anchor2.y;
        const bool line = e->isLine;
        // A quadratic curve stays within the hull of its three points, so testing the control
        // point as well proves the whole curve inside. A curve that merely has its control point
        // outside takes the longer way and is still handled correctly.
        const bool inside = std::min({ x0, x2, line ? x0 : x1 }) >= xmin && std::max({ x0, x2, line ? x0 : x1 }) <= xmax;
        if (inside) {
            e->next = out;
            out = e;
            e = next;
            continue;
        }
        // x(t) = A t² + B t + C over the edge (a line has A = 0).
        const double ax = line ? 0 : x0 - 2 * x1 + x2, bx = line ? x2 - x0 : 2 * (x1 - x0);
        double cuts[6] = { 0, 1 };
        int n = 2;
        auto addCut = [&](double t) {
            if (t > 0 && t < 1)
                cuts[n++] = t;
        };
        if (!line && ax != 0)
            addCut(-bx / (2 * ax));   // where x turns
        for (const double edge : { double(xmin), double(xmax) }) {
            const double c = x0 - edge;
            if (ax == 0) {
                if (bx != 0)
                    addCut(-c / bx);
            } else if (const double d = bx * bx - 4 * ax * c; d >= 0) {
                const double r = std::sqrt(d);
                addCut((-bx - r) / (2 * ax));
                addCut((-bx + r) / (2 * ax));
            }
        }
        // At most six cuts, sorted in place (an inlined std::sort here makes
        // g++ 12 warn of reads past the array it cannot see bounded).
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
                std::swap(cuts[j], cuts[j - 1]);
        auto at = [&](double t, double p0, double p1, double p2) {
            return line ? p0 + (p2 - p0) * t : (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2;
        };
        auto point = [&](double x, double y) { return render::SPOINT { int32_t(std::lround(x)), int32_t(std::lround(y)) }; };
        for (int i = 0; i + 1 < n; ++i) {
            const double t0 = cuts[i], t1 = cuts[i + 1];
            // Equal cuts, as when a curve only touches a side, leave a piece of no length.
            if (t1 - t0 <= 0)
                continue;
            // No piece crosses a side between its two cuts, so its middle tells where all of it
            // lies.
            const double mid = at((t0 + t1) / 2, x0, x1, x2);
            const render::SPOINT a = point(at(t0, x0, x1, x2), at(t0, y0, y1, y2));
            const render::SPOINT b = point(at(t1, x0, x1, x2), at(t1, y0, y1, y2));
            if (mid < xmin || mid > xmax) {
                // Beyond the strip: onto its side, as a vertical line.
                const int32_t side = mid < xmin ? xmin : xmax;
                // Keeping the piece's height keeps the fill inside the strip unchanged. For a
                // strip from 0 to 100, the line (50,0) to (150,100) is cut at half way: the first
                // part stays (50,0) to (100,50), and the second, with its middle at x = 125,
                // becomes the vertical (100,50) to (100,100).
                emit(*e, render::SPOINT { side, a.y }, render::SPOINT {}, render::SPOINT { side, b.y }, true);
                continue;
            }
            // The piece's own control point (the blossom at t0, t1).
            const double cx = line ? 0 : (1 - t0) * (1 - t1) * x0 + ((1 - t0) * t1 + t0 * (1 - t1)) * x1 + t0 * t1 * x2;
            const double cy = line ? 0 : (1 - t0) * (1 - t1) * y0 + ((1 - t0) * t1 + t0 * (1 - t1)) * y1 + t0 * t1 * y2;
            // Rounding to whole units, or a control point beyond the side, could still put a point
            // outside, so x is clamped once more.
            auto inStrip = [&](render::SPOINT p) { return render::SPOINT { std::clamp(p.x, xmin, xmax), p.y }; };
            emit(*e, inStrip(a), inStrip(point(cx, cy)), inStrip(b), line);
        }
        e = next;
    }
    return out;
}

// Cached sources are tied to the colour lists of the previous canvas, so they are forgotten here.
// The canvas is kept by pointer and has to outlive its use by the device.
void EDevice::setCanvas(GlyphCanvas* canvas)
{
    m_canvas = canvas;
    m_solidSources.clear();
}

// The cache is keyed by list and by the colour as asked for; the owner's colour transform is
// applied once, when the source is made. Null means there is nothing to draw with, and callers
// then skip their drawing. A failed creation is not cached, so the next call tries again.
render::RColor* EDevice::solidColorSource(uint32_t colour, NodeEdges& list)
{
    for (const SolidSource& s : m_solidSources)
        if (s.list == &list && s.colour == colour)
            return s.source;
    if (m_canvas && m_canvas->clipLayer)
        return nullptr;
    render::RColor* source = newSolidColor(list, colour, m_owner ? &m_owner->colorTransform : nullptr);
    if (source)
        m_solidSources.push_back({ &list, colour, source });
    return source;
}

// Needs a canvas with a node, which drawText checks before it calls. False means the glyph's
// offset or shape could not be read, and the caller aborts the content.
bool EDevice::drawGlyph(const RunSetup& run, uint16_t glyph, int32_t penX, int32_t penY, render::RColor* colour)
{
    int32_t offset = 0;
    if (!run.font.glyphOffset(glyph, offset))
        return false;
    NodeEdges& node = *m_canvas->node;
    // The em square at the run's size, at the pen, then into the device.
    render::MATRIX em;
    // The player's content version picks between floating and fixed-point scales. Both stand for
    // size over units per em: at size 240 with 1024 units, a glyph point at 512 lands 120 layout
    // units from the pen.
    const bool floatForm = m_owner && m_owner->player() && coreplayer::versions::usesFloatMatrices(contentVersionOf(*m_owner->player()));
    if (floatForm)
        render::MATRIX::setScaleFloat(float(double(run.size) / run.font.unitsPerEm()), float(double(run.size) / run.font.unitsPerEm()), em);
    else
        render::MATRIX::setScaleFixed(int32_t(int64_t(run.size) * render::MATRIX::kOne / run.font.unitsPerEm()),
            int32_t(int64_t(run.size) * render::MATRIX::kOne / run.font.unitsPerEm()), em);
    em.tx = penX;
    em.ty = penY;
    render::MATRIX toDevice = m_canvas->layoutToDevice, device;
    // The glyph is scaled and moved to the pen first and mapped to the device second; swapping the
    // two would scale the pen position as well.
    render::MATRIX::concat(em, toDevice, device);
    const int32_t factor = antialiasOf(*m_canvas);
    // For small text the glyph's origin is moved to a whole device pixel, factor sub-samples wide.
    // With a factor of 1 there is nothing finer to snap.
    if (run.round && factor > 1) {
        device.tx = snapToSubsamples(device.tx, factor);
        device.ty = snapToSubsamples(device.ty, factor);
    }
    auto* movie = dynamic_cast<ScriptPlayer*>(run.font.character().owner);
    ShapeParser parser(movie, run.font.data(), offset, run.font.dataLength(), device);
    parser.rasterContext = node.context;
    parser.displayAntialias = m_canvas->display ? m_canvas->display->antialias : 0;
    parser.colorList = &node.colors;
    ShapeEdgeRequest request;
    request.pool = &node.pool;
    request.host = m_canvas->host;
    request.display = m_canvas->display;
    request.styleTables = false;
    request.glyphColor = colour;
    render::REdge* edges = nullptr;
    const bool ok = buildShapeEdges(parser, request, edges);
    // Whatever edges were built are added even if the shape failed part way, and only then is the
    // failure reported.
    prependEdges(clippedEdges(edges, node.pool), node.edges);
    return ok;
}

// Relies on the caller to have checked the canvas. The rectangle is mapped through the layout
// matrix, and its edges join the given list, filled by that list's own colour source.
void EDevice::addRectangle(const render::SRECT& layout, uint32_t colour, NodeEdges& list)
{
    render::RColor* source = solidColorSource(colour, list);
    if (!source)
        return;
    RectangleTarget target;
    target.antialias = antialiasOf(*m_canvas);
    target.version9Rules = coreplayer::versions::softwareRectanglesEvenOdd(movieVersion());
    addRectangleEdges(layout, m_canvas->layoutToDevice, source, target, list.edges, nullptr, list.pool, nullptr);
}

// The outline case is tested first because it is a device-font pass too and would otherwise go to
// fillDeviceRect. Without a field list, both edge-drawing cases draw nothing.
void EDevice::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    if (drawsDeviceOutlines()) {
        // The alpha byte is forced to full here: 0x00336699 is filled as 0xff336699. SRECT takes
        // both x values before the y values, hence left, right, top, bottom.
        if (m_canvas->field)
            addRectangle(render::SRECT { left, right, top, bottom }, colour | 0xff000000u, *m_canvas->field);
        return;
    }
    if (m_mode == Mode::DeviceFonts) {
        fillDeviceRect(left, top, right, bottom, colour);
        return;
    }
    if (m_mode == Mode::EmbeddedFonts && m_canvas && m_canvas->field)
        addRectangle(render::SRECT { left, right, top, bottom }, colour, *m_canvas->field);
}

// The background is filled before the border is drawn. The four sides go round the rectangle as
// kind 1 lines, so they join the field's edges, and drawLine being virtual lets a subclass draw
// them its own way.
void EDevice::drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t border, uint32_t background,
    bool drawBorder, bool drawBackground)
{
    if (!drawBorder && !drawBackground)
        return;
    if (drawBackground)
        fillRect(left, top, right, bottom, background);
    if (drawBorder) {
        drawLine(left, top, right, top, border, 1);
        drawLine(right, top, right, bottom, border, 1);
        drawLine(right, bottom, left, bottom, border, 1);
        drawLine(left, bottom, left, top, border, 1);
    }
}

// Draws only in embedded-font passes and in device-font passes whose canvas takes outlines; in
// other passes this base version does nothing.
void EDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t kind)
{
    if ((m_mode != Mode::EmbeddedFonts && !drawsDeviceOutlines()) || !m_canvas)
        return;
    NodeEdges* list = kind == 1 ? m_canvas->field : m_canvas->node;
    render::RColor* source = list ? solidColorSource(colour, *list) : nullptr;
    if (!source)
        return;
    render::SPOINT a { x1, y1 }, b { x2, y2 }, da, db;
    // The end points are mapped before stroking, so the layout matrix moves the line but does not
    // scale its thickness.
    render::MATRIX::transformPoint(m_canvas->layoutToDevice, a, da);
    render::MATRIX::transformPoint(m_canvas->layoutToDevice, b, db);
    render::QuadCurve segment;
    render::QuadCurve::setLine(segment, da, db);
    // Width 1, raised to the anti-alias size.
    render::Stroker stroker(list->pool, m_canvas->host, m_canvas->display, 0, render::LineStyle::kDefaultMiterLimit);
    stroker.beginStroke(antialiasOf(*m_canvas), source);
    stroker.addSegment(segment);
    stroker.endStroke();
    // Lines of the text (underlines) are clipped with it; the field's own are not.
    prependEdges(kind == 1 ? stroker.edges() : clippedEdges(stroker.edges(), list->pool), list->edges);
}

} // namespace coreplayer::text
