/*
 * Turns a static text's glyph runs into raster edges on the node. buildStaticTextEdges chooses the
 * mask and highlight sources, then hands an EdgeSteps to walkStaticText, which calls back with
 * colours and glyphs in record order. The steps object remembers the current colour between
 * callbacks, so a glyph is filled with the last colour given before it.
 */
#include "player/display/nodedraw/StaticTextEdges.h"

#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/SolidColors.h"
#include "player/display/nodedraw/StaticTextGlyphs.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/fills/RectangleEdges.h"
#include "player/display/list/GlyphSelection.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

namespace {

constexpr int32_t kHighlightMargin = 32;

// The software's steps of the walk: each glyph's edges filled by the
// run's colour source (or the clip layer's), a selected glyph's highlight
// under it.
class EdgeSteps final : public StaticTextSteps {
public:
    EdgeSteps(const NodeDrawRequest& r, NodeEdges& out, render::RColor* mask, render::RColor* highlight)
        : m_request(r)
        , m_out(out)
        , m_mask(mask)
        , m_highlight(highlight)
        , m_selection(r.node->glyphSelection())
    {
    }

    bool colour(uint32_t argb) override
    {
        // Under a clip layer the record's colour is ignored and no new source joins the node's
        // list. A null source makes this return false, which walkStaticText takes as the end of
        // the text, not as an error.
        m_colour = m_mask ? m_mask : newSolidColor(m_out, argb, &m_request.state->colorTransform);
        return m_colour != nullptr;
    }

    bool glyph(const StaticTextGlyph& g) override
    {
        // buildStaticTextEdges makes a highlight only from a non-null selection, so testing
        // m_highlight also covers m_selection.
        if (m_highlight && g.position < m_selection->count && m_selection->bytes[size_t(g.position)])
            drawHighlight(g);
        // An owner that is not a ScriptPlayer becomes a null movie, which addGlyphShapeEdges
        // accepts.
        return addGlyphShapeEdges(m_request, m_out, dynamic_cast<ScriptPlayer*>(g.font->owner), g.font->data, g.start,
            g.end, g.device, m_colour);
    }

private:
    // A selected glyph's box, grown by 32 on every side, filled with the
    // selection colour behind the glyphs.
    void drawHighlight(const StaticTextGlyph& g)
    {
        render::SRECT box;
        // Without a box only the highlight is left out; glyph() still adds the outline.
        if (!SObject::glyphBox(*g.font, g.index, box))
            return;
        // The margin is added before g.device is applied, so it is in the font's units and scales
        // with the text: x from 100 to 500 becomes 68 to 532.
        box = { box.xmin - kHighlightMargin, box.xmax + kHighlightMargin, box.ymin - kHighlightMargin,
            box.ymax + kHighlightMargin };
        RectangleTarget target;
        target.antialias = m_request.display && m_request.display->antialias > 0 ? m_request.display->antialias : 1;
        target.version9Rules = versions::softwareRectanglesEvenOdd(m_request.node->movieVersion());
        addRectangleEdges(box, g.device, m_highlight, target, m_out.edges, nullptr, m_out.pool, nullptr);
    }

    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    render::RColor* m_mask;
    render::RColor* m_highlight;
    const GlyphSelection* m_selection;
    render::RColor* m_colour = nullptr;
};

} // namespace

bool addGlyphShapeEdges(const NodeDrawRequest& r, NodeEdges& out, ScriptPlayer* movie, const uint8_t* data,
    int32_t start, int32_t end, const render::MATRIX& device, render::RColor* colour)
{
    ShapeParser p(movie, data, start, end, device);
    p.rasterContext = r.context;
    p.displayAntialias = r.display ? r.display->antialias : 0;
    p.colorList = &out.colors;
    ShapeEdgeRequest request;
    request.pool = &out.pool;
    request.host = r.host;
    request.display = r.display;
    request.styleTables = false;
    request.glyphColor = colour;
    request.hitTestOnly = r.hitTestOnly;
    render::REdge* edges = nullptr;
    const bool ok = buildShapeEdges(p, request, edges);
    prependEdges(edges, out.edges);
    return ok;
}

bool buildStaticTextEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    // Returning before the mask is made keeps a text without data from adding a source to the
    // node.
    if (!c || !c->data || c->dataLength <= 0)
        return true;
    render::RColor* mask = node.aux().clipDepth ? newMaskColor(r.context, out.colors) : nullptr;
    // The selection colour, made first so that it lies below the glyphs.
    const GlyphSelection* selection = node.glyphSelection();
    render::RColor* highlight = nullptr;
    // Clip layers and hit tests get no highlight. The null transform leaves the selection colour
    // unaffected by the node's colour transform.
    if (!mask && !r.hitTestOnly && selection && selection->selected > 0)
        highlight = newSolidColor(out, selection->colour, nullptr);
    EdgeSteps steps(r, out, mask, highlight);
    return walkStaticText(*c, r.state->matrix, steps);
}

} // namespace coreplayer
