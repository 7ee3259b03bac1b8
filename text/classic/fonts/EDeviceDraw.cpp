// The embedded-font half's outlines: glyph shapes into the display node's
// edges, rectangles and lines into the field's, each filled by a solid
// colour source made once per colour and list.

#include "text/classic/fonts/EDevice.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/draw/ShapeEdges.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/draw/SolidColors.h"
#include "player/display/fills/RectangleEdges.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/geometry/QuadCurve.h"
#include "render/raster/stroke/Stroker.h"
#include "text/classic/engine/RichEdit.h"

namespace coreplayer::text {

namespace {

// Splices a whole chain of edges in front of the list. The walk to the tail keeps both the rest of
// the new chain and the edges already listed; a null chain leaves the list alone.
void prependEdges(REdge* edges, NodeEdges& list)
{
    if (!edges)
        return;
    REdge* last = edges;
    while (last->next)
        last = last->next;
    last->next = list.edges;
    list.edges = edges;
}

// Falls back to 1 without a display or for a size of 0 or less, so the result can serve as a
// divisor and as a stroke width.
int32_t antialiasOf(const GlyphCanvas& canvas) { return canvas.display && canvas.display->antialias > 0 ? canvas.display->antialias : 1; }

// Rounds a non-negative t to the nearest multiple of factor, halves going up. With factor 4, 7 has
// remainder 3, becomes 9 and drops back to 8, while 5 has remainder 1 and becomes 4. The factor
// must not be 0.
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

void EDevice::addEdges(REdge* edges, NodeEdges& list) { prependEdges(edges, list); }

// The cached sources are keyed by the address of a list, so they are dropped with every canvas
// set; otherwise a later list at the same address would be given a source made for an earlier one.
void EDevice::setCanvas(GlyphCanvas* canvas)
{
    m_canvas = canvas;
    m_solidSources.clear();
}

// Null means that nothing can be filled, and callers then add no edges. A failed creation is not
// remembered, so the next call for that colour tries again.
RColor* EDevice::solidColorSource(uint32_t colour, NodeEdges& list)
{
    for (const SolidSource& s : m_solidSources)
        if (s.list == &list && s.colour == colour)
            return s.source;
    // Under a clip layer no new source is made; only one already cached for this list is still
    // returned above.
    if (m_canvas && m_canvas->clipLayer)
        return nullptr;
    RColor* source = newSolidColor(list, colour, m_owner ? &m_owner->colorTransform : nullptr);
    if (source)
        m_solidSources.push_back({ &list, colour, source });
    return source;
}

// Needs a canvas with a node, and tests for neither. The glyph's offset is looked up first, so a
// glyph without a usable one returns false with the node untouched.
bool EDevice::drawGlyph(const RunSetup& run, uint16_t glyph, int32_t penX, int32_t penY, RColor* colour)
{
    int32_t offset = 0;
    if (!run.font.glyphOffset(glyph, offset))
        return false;
    NodeEdges& node = *m_canvas->node;
    // The em square at the run's size, at the pen, then into the device.
    MATRIX em;
    // From content version 8 the scale is computed in floating point. Below it the scale is a
    // fixed-point integer quotient, its product taken in 64 bits so it can't overflow: size 512
    // over 1024 units gives half of kOne.
    const bool floatForm = m_owner && m_owner->player() && m_owner->player()->contentVersion() >= 8;
    if (floatForm)
        MATRIX::setScaleFloat(float(double(run.size) / run.font.unitsPerEm()), float(double(run.size) / run.font.unitsPerEm()), em);
    else
        MATRIX::setScaleFixed(int32_t(int64_t(run.size) * MATRIX::kOne / run.font.unitsPerEm()),
            int32_t(int64_t(run.size) * MATRIX::kOne / run.font.unitsPerEm()), em);
    // The pen is set as the translation after the scale, so it stays in layout units and is not
    // multiplied by the font's scale.
    em.tx = penX;
    em.ty = penY;
    MATRIX toDevice = m_canvas->layoutToDevice, device;
    MATRIX::concat(em, toDevice, device);
    const int32_t factor = antialiasOf(*m_canvas);
    // Only the translation is snapped, so the glyph's origin lands on a multiple of the anti-alias
    // size while its scale and rotation stay exact. At factor 1 every position is already a
    // multiple.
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
    REdge* edges = nullptr;
    const bool ok = buildShapeEdges(parser, request, edges);
    // Joined before the result is returned, so whatever edges were handed back stay in the node
    // even when building reports failure.
    prependEdges(edges, node);
    return ok;
}

void EDevice::addRectangle(const SRECT& layout, uint32_t colour, NodeEdges& list)
{
    RColor* source = solidColorSource(colour, list);
    if (!source)
        return;
    RectangleTarget target;
    target.antialias = antialiasOf(*m_canvas);
    target.version9Rules = movieVersion() >= 9;
    addRectangleEdges(layout, m_canvas->layoutToDevice, source, target, list.edges, nullptr, list.pool, nullptr);
}

// The outline test comes before the mode test, so a device drawing outlines never reaches
// fillDeviceRect.
void EDevice::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    if (drawsDeviceOutlines()) {
        // The alpha byte is forced to opaque here: 0x00336699 fills as 0xff336699. The
        // embedded-font path below passes the colour as given. SRECT takes left, right, top,
        // bottom, unlike this method's parameters.
        if (m_canvas->field)
            addRectangle(SRECT { left, right, top, bottom }, colour | 0xff000000u, *m_canvas->field);
        return;
    }
    if (m_mode == kDeviceFonts) {
        fillDeviceRect(left, top, right, bottom, colour);
        return;
    }
    if (m_mode == kEmbeddedFonts && m_canvas && m_canvas->field)
        addRectangle(SRECT { left, right, top, bottom }, colour, *m_canvas->field);
}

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

// Kind 1 draws into the field's list and any other kind into the node's. Source, pool and finished
// edges must all belong to that same list.
void EDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t kind)
{
    if ((m_mode != kEmbeddedFonts && !drawsDeviceOutlines()) || !m_canvas)
        return;
    NodeEdges* list = kind == 1 ? m_canvas->field : m_canvas->node;
    RColor* source = list ? solidColorSource(colour, *list) : nullptr;
    if (!source)
        return;
    SPOINT a { x1, y1 }, b { x2, y2 }, da, db;
    // The end points are transformed before stroking, so the layout matrix moves the line but does
    // not scale its width.
    MATRIX::transformPoint(m_canvas->layoutToDevice, a, da);
    MATRIX::transformPoint(m_canvas->layoutToDevice, b, db);
    QuadCurve segment;
    QuadCurve::setLine(segment, da, db);
    // Width 1, raised to the anti-alias size.
    Stroker stroker(list->pool, m_canvas->host, m_canvas->display, 0, LineStyle::kDefaultMiterLimit);
    stroker.beginStroke(antialiasOf(*m_canvas), source);
    stroker.addSegment(segment);
    stroker.endStroke();
    prependEdges(stroker.edges(), *list);
}

} // namespace coreplayer::text
