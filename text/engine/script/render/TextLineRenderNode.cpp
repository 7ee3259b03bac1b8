// A text line's glyphs as raster edges.

#include "text/engine/script/render/TextLineRenderNode.h"

#include "player/display/draw/ShapeEdges.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/draw/SolidColors.h"
#include "player/display/node/SObject.h"
#include "player/display/node/SObjectAuxiliaryData.h"
#include "player/display/render/TransformState.h"
#include "render/raster/context/REdge.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/scaler/FontScaler.h"
#include "text/engine/script/LineNatives.h"
#include "text/engine/script/host/ResultCodes.h"
#include "text/engine/script/host/TextEngineContext.h"
#include "text/engine/script/host/TextEngineLock.h"
#include "text/engine/script/render/EmbeddedGlyphs.h"

#include <cmath>
#include <optional>
#include <unordered_map>

namespace coreplayer {

namespace {

using textengine::EngineGlyph;

// Outlines are asked of the scaler at this many pixels per em and scaled
// to each glyph's size.
constexpr double kEmPixels = 1024;
constexpr double kUnitsPerPixel = 2048;
constexpr double kTwipsPerPixel = 20;
constexpr double kItalicSlant = 0.2;
constexpr double kFixedOne = 65536;

// The scalers of the faces one draw meets, made on first use.
class Scalers {
public:
    ~Scalers()
    {
        for (auto& entry : m_scalers)
            fontengine::FontScaler::destroy(entry.second);
        if (m_outline.words)
            m_host->free(m_host, m_outline.words);
    }
    // Null when the face has no scaler.
    fontengine::FontScaler* of(fontengine::FontFace* face)
    {
        auto it = m_scalers.find(face);
        if (it != m_scalers.end())
            return it->second;
        uint32_t error = 0;
        fontengine::FontScaler* scaler =
            fontengine::FontScaler::create(m_host, &error, face, m_host, uint32_t(fontengine::RenderMode::Gray), 0);
        if (scaler && !error)
            scaler->setOutlineMode(&error, uint32_t(fontengine::OutlineMode::Quadratics));
        if (error && scaler) {
            fontengine::FontScaler::destroy(scaler);
            scaler = nullptr;
        }
        m_scalers.emplace(face, scaler);
        return scaler;
    }
    fontengine::GlyphOutline& outline() { return m_outline; }

private:
    fontengine::FontEngineContext* m_host = textengine::TextEngineContext::get().host();
    std::unordered_map<fontengine::FontFace*, fontengine::FontScaler*> m_scalers;
    fontengine::GlyphOutline m_outline;
};

// One glyph's outline points (16.16 pixels of the em, y up) to the device:
// scaled to the glyph's size and slanted, turned about the pen as the
// line's offsets turn (line units, y up, as the walk places glyphs), then
// to twips with y down and through the node's matrix.
struct GlyphPlacement {
    MATRIX device;
    int32_t penX = 0, penY = 0;
    double scale = 0;            // line units per outline unit
    double slant = 0;
    int32_t rotation = 0;

    FloatPoint at(int32_t fx, int32_t fy) const
    {
        const double x = double(fx) / kFixedOne, y = double(fy) / kFixedOne;
        const textengine::EnginePoint p = textengine::addRotatedOffset(penX, penY, rotation,
            int32_t(std::lrint((x + slant * y) * scale)), int32_t(std::lrint(y * scale)));
        const double tx = p.x / kUnitsPerPixel * kTwipsPerPixel;
        const double ty = -p.y / kUnitsPerPixel * kTwipsPerPixel;
        return FloatPoint { float(MATRIX::getA(device) * tx + MATRIX::getC(device) * ty + device.tx),
            float(MATRIX::getB(device) * tx + MATRIX::getD(device) * ty + device.ty) };
    }
};

// Adds the outline's records to the builder; false when they are malformed.
bool addOutline(const fontengine::GlyphOutline& outline, const GlyphPlacement& place, EdgeBuilder& builder)
{
    const uint32_t* w = outline.words;
    const uint32_t count = outline.wordCount;
    FloatPoint start {}, current {};
    bool open = false;
    auto close = [&] {
        if (open && (current.x != start.x || current.y != start.y)) {
            QuadCurve q;
            QuadCurve::setLineF(q, current, start);
            builder.addCurve(q);
        }
        open = false;
    };
    for (uint32_t i = 0; i < count;) {
        const uint32_t kind = w[i++];
        const uint32_t points = kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : 0;
        if (!points || i + points * 2 > count)
            return false;
        auto point = [&](uint32_t k) { return place.at(int32_t(w[i + 2 * k]), int32_t(w[i + 2 * k + 1])); };
        QuadCurve q;
        if (kind == 1) {
            close();
            start = current = point(0);
            open = true;
        } else if (kind == 2) {
            const FloatPoint to = point(0);
            QuadCurve::setLineF(q, current, to);
            builder.addCurve(q);
            current = to;
        } else {
            const FloatPoint control = point(0), to = point(1);
            QuadCurve::setCurveF(q, current, control, to);
            builder.addCurve(q);
            current = to;
        }
        i += points * 2;
    }
    close();
    return true;
}

// The walk of the line's glyphs into runs of one face, size, colour and
// rotation, each with its own colour source.
class GlyphEdges final : public textengine::EngineLineVisitor {
public:
    GlyphEdges(const NodeDrawRequest& request, NodeEdges& out, RColor* mask) : m_request(request), m_out(out), m_mask(mask)
    {
    }

    void glyph(const EngineGlyph& g) override
    {
        if (!g.face || g.size <= 0)
            return;
        const uint32_t colour = textengine::clientWord(g.clientData, textengine::kColorWord);
        if (!m_inRun || g.face != m_face || g.size != m_size || colour != m_colour || g.rotation != m_rotation)
            beginRun(g, colour);
        fontengine::FontScaler* scaler = m_scalers.of(g.face);
        if (!scaler)
            return;
        if (textengine::isEmbeddedFace(g.face))
            embeddedGlyph(g, *scaler);
        else
            deviceGlyph(g, *scaler);
    }

    // Links the last run's edges onto the node's.
    void finish()
    {
        if (!m_builder)
            return;
        prependEdges(m_builder->edges(), m_out.edges);
        m_builder->clearEdges();
        m_builder.reset();
    }

    int32_t runs() const { return m_runs; }

private:
    // A glyph of an installed (or the built-in) face: its outline added to
    // the run's edges.
    void deviceGlyph(const EngineGlyph& g, fontengine::FontScaler& scaler)
    {
        uint32_t error = 0;
        const int32_t em = int32_t(kEmPixels * kFixedOne);
        const fontengine::ScalerMatrix matrix { em, 0, 0, em, 0, 0 };
        fontengine::GlyphOutline& outline = m_scalers.outline();
        if (!scaler.getGlyphOutline(&error, g.glyphId, matrix, outline) || error || outline.wordCount == 0)
            return;
        // The run's edge builder, made with its first outline.
        if (!m_builder && !makeBuilder())
            return;
        GlyphPlacement place;
        place.device = m_request.state->matrix;
        place.penX = g.position.x;
        place.penY = g.position.y;
        place.scale = double(g.size) / kEmPixels;
        place.slant = g.face->syntheticItalic() ? kItalicSlant : 0;
        place.rotation = g.rotation & 3;
        addOutline(outline, place, *m_builder);
    }
    // A glyph of a movie's embedded font: its glyph shape's edges.
    void embeddedGlyph(const EngineGlyph& g, fontengine::FontScaler& scaler)
    {
        if (!m_embedded.shape(g, scaler, m_scalers.outline()))
            return;
        if (RColor* source = runSource())
            m_embedded.draw(g, source);
    }

    void beginRun(const EngineGlyph& g, uint32_t colour)
    {
        finish();
        m_source = nullptr;
        m_inRun = true;
        m_face = g.face;
        m_size = g.size;
        m_colour = colour;
        m_rotation = g.rotation;
    }
    // The run's colour source, made when its first glyph draws.
    RColor* runSource()
    {
        if (!m_source) {
            m_source = m_mask ? m_mask : newSolidColor(m_out, m_colour, &m_request.state->colorTransform);
            if (m_source)
                ++m_runs;
        }
        return m_source;
    }
    bool makeBuilder()
    {
        RColor* source = runSource();
        if (!source)
            return false;
        m_builder.emplace(m_out.pool, m_request.host, m_request.display);
        m_builder->leftColor = source;
        m_builder->fillRule = REdge::kRuleNonZero;
        return true;
    }

    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    RColor* m_mask;
    Scalers m_scalers;
    textengine::EmbeddedGlyphs m_embedded { m_request, m_out };
    RColor* m_source = nullptr;
    std::optional<EdgeBuilder> m_builder;
    bool m_inRun = false;
    fontengine::FontFace* m_face = nullptr;
    int32_t m_size = 0;
    uint32_t m_colour = 0;
    int32_t m_rotation = 0;
    int32_t m_runs = 0;
};

bool inkEmpty(const int32_t* ink) { return ink[0] >= ink[1] || ink[2] >= ink[3]; }

class LineNodes final : public RenderNodeLookup {
public:
    RenderNode* renderNodeOf(const SObject& node) override
    {
        auto* line = dynamic_cast<TextLineObject*>(node.displayObject());
        return line ? &line->renderNode() : nullptr;
    }
};

} // namespace

RenderNodeLookup& TextLineRenderNode::lookup()
{
    static LineNodes nodes;
    return nodes;
}

void TextLineRenderNode::draw(const NodeDrawRequest& request, NodeEdges& out)
{
    m_lastRuns = 0;
    // The line is hit-tested over its box, never its glyphs.
    if (request.hitTestOnly || inkEmpty(m_line.inkBounds()) || m_line.engineLine().empty())
        return;
    RColor* mask = request.node->aux().clipDepth ? newMaskColor(request.context, out.colors) : nullptr;
    textengine::TextEngineLockHolder held;
    GlyphEdges edges(request, out, mask);
    m_line.engineLine().walk(m_line.lineRotationCode(), edges);
    edges.finish();
    m_lastRuns = edges.runs();
}

} // namespace coreplayer
