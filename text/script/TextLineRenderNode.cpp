// A text line's glyphs as raster edges.

#include "text/script/TextLineRenderNode.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/DisplayRegions.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/list/SObject.h"
#include "player/display/list/SObjectAuxiliaryData.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/SolidColors.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/script/DeviceGlyphRuns.h"
#include "text/script/EmbeddedGlyphImages.h"
#include "text/script/EmbeddedGlyphs.h"
#include "text/script/LineGlyphRuns.h"
#include "text/script/LineNatives.h"
#include "text/script/LineOutlineCache.h"
#include "text/script/host/ResultCodes.h"
#include "text/script/host/TextEngineLock.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace coreplayer {

namespace {

// Outlines are asked of the scaler at this many pixels per em and scaled
// to each glyph's size.
constexpr double kEmPixels = 1024;
constexpr double kUnitsPerPixel = 2048;
constexpr double kTwipsPerPixel = 20;
constexpr double kItalicSlant = 0.2;
constexpr double kFixedOne = 65536;
constexpr const char* kTelemetryLabel = ".rend.update.object.text";

// One glyph's outline points (16.16 pixels of the em, y up) to the device:
// scaled to the glyph's size and slanted, turned about the pen as the
// line's offsets turn (line units, y up, as the walk places glyphs), then
// to twips with y down and through the node's matrix.
struct GlyphPlacement {
    render::MATRIX device;
    int32_t penX = 0, penY = 0;
    double scale = 0;            // line units per outline unit
    double slant = 0;
    int32_t rotation = 0;

    render::FloatPoint at(int32_t fx, int32_t fy) const
    {
        const double x = double(fx) / kFixedOne, y = double(fy) / kFixedOne;
        const textengine::EnginePoint p = textengine::addRotatedOffset(penX, penY, rotation,
            int32_t(std::lrint((x + slant * y) * scale)), int32_t(std::lrint(y * scale)));
        const double tx = p.x / kUnitsPerPixel * kTwipsPerPixel;
        const double ty = -p.y / kUnitsPerPixel * kTwipsPerPixel;
        return render::FloatPoint { float(render::MATRIX::getA(device) * tx + render::MATRIX::getC(device) * ty + device.tx),
            float(render::MATRIX::getB(device) * tx + render::MATRIX::getD(device) * ty + device.ty) };
    }
};

// Adds the outline's records to the builder; false when they are malformed.
bool addOutline(const LineOutlineCache::Words& outline, const GlyphPlacement& place, render::EdgeBuilder& builder)
{
    const uint32_t* w = outline.words;
    const uint32_t count = outline.count;
    render::FloatPoint start {}, current {};
    bool open = false;
    auto close = [&] {
        if (open && (current.x != start.x || current.y != start.y)) {
            render::QuadCurve q;
            render::QuadCurve::setLineF(q, current, start);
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
        render::QuadCurve q;
        if (kind == 1) {
            close();
            start = current = point(0);
            open = true;
        } else if (kind == 2) {
            const render::FloatPoint to = point(0);
            render::QuadCurve::setLineF(q, current, to);
            builder.addCurve(q);
            current = to;
        } else {
            const render::FloatPoint control = point(0), to = point(1);
            render::QuadCurve::setCurveF(q, current, control, to);
            builder.addCurve(q);
            current = to;
        }
        i += points * 2;
    }
    close();
    return true;
}

// Runs of installed faces that the platform drawing context does not draw
// (every run of a clip layer or a mask, and runs without a player): each
// glyph's outline added to the run's edges, one colour source per run.
class OutlineRuns {
public:
    OutlineRuns(const NodeDrawRequest& request, NodeEdges& out, render::RColor* mask, LineOutlineCache& outlines)
        : m_request(request), m_out(out), m_mask(mask), m_outlines(outlines)
    {
    }

    void draw(const LineGlyphRun& run)
    {
        if (!m_outlines.scalerOf(run.face))
            return;
        std::optional<render::EdgeBuilder> builder;
        const int32_t em = int32_t(kEmPixels * kFixedOne);
        const fontengine::ScalerMatrix matrix { em, 0, 0, em, 0, 0 };
        for (int32_t i = 0; i < run.count; ++i) {
            LineOutlineCache::Words outline;
            if (!m_outlines.outline(run.face, run.glyphs[i].glyph, matrix, outline) || outline.count == 0)
                continue;
            // The run's colour source, made with its first outline.
            if (!builder && !makeSource(run, builder))
                return;
            GlyphPlacement place;
            place.device = m_request.state->matrix;
            place.penX = run.glyphs[i].x;
            place.penY = run.glyphs[i].y;
            place.scale = double(run.size) / kEmPixels;
            place.slant = run.face->syntheticItalic() ? kItalicSlant : 0;
            place.rotation = run.rotation;
            addOutline(outline, place, *builder);
        }
        // The run's edges onto the node's.
        if (builder) {
            prependEdges(builder->edges(), m_out.edges);
            builder->clearEdges();
        }
    }

    int32_t runs() const { return m_runs; }

private:
    bool makeSource(const LineGlyphRun& run, std::optional<render::EdgeBuilder>& builder)
    {
        render::RColor* source = m_mask ? m_mask : newSolidColor(m_out, run.color, &m_request.state->colorTransform);
        if (!source)
            return false;
        ++m_runs;
        builder.emplace(m_out.pool, m_request.host, m_request.display);
        builder->leftColor = source;
        builder->fillRule = render::REdge::kRuleNonZero;
        return true;
    }

    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    render::RColor* m_mask;
    LineOutlineCache& m_outlines;
    int32_t m_runs = 0;
};

// Runs of a movie's embedded fonts: through the glyph cache up to 100
// pixels (EmbeddedGlyphImages.h) unless the line covers with its edges (a
// clip layer or a mask); otherwise each glyph's shape in twips
// (EmbeddedGlyphs.h) filled by the run's colour source, or by the clip
// layer's when there is one.
class EmbeddedRuns {
public:
    EmbeddedRuns(const NodeDrawRequest& request, NodeEdges& out, render::RColor* mask, LineOutlineCache& outlines,
                 textengine::EmbeddedGlyphImages* images)
        : m_request(request), m_out(out), m_mask(mask), m_glyphs(request, out), m_outlines(outlines), m_images(images)
    {
    }

    void draw(const LineGlyphRun& run)
    {
        if (m_images && m_images->takes(run) && m_images->draw(run))
            return;
        if (!m_outlines.scalerOf(run.face))
            return;
        render::RColor* source = nullptr;
        for (int32_t i = 0; i < run.count; ++i) {
            textengine::EngineGlyph g;
            g.face = run.face;
            g.glyphId = run.glyphs[i].glyph;
            g.size = run.size;
            g.position = textengine::EnginePoint { run.glyphs[i].x, run.glyphs[i].y };
            g.rotation = run.rotation;
            LineOutlineCache::Words outline;
            if (!m_outlines.outline(run.face, g.glyphId, textengine::EmbeddedGlyphs::matrixOf(g), outline)
                || !m_glyphs.shape(g, outline.words, outline.count))
                continue;
            // The run's colour source, made with its first shape.
            if (!source) {
                source = m_mask ? m_mask : newSolidColor(m_out, run.color, &m_request.state->colorTransform);
                if (!source)
                    return;
                ++m_runs;
            }
            m_glyphs.draw(g, source);
        }
    }

    int32_t runs() const { return m_runs; }

private:
    const NodeDrawRequest& m_request;
    NodeEdges& m_out;
    render::RColor* m_mask;
    textengine::EmbeddedGlyphs m_glyphs;
    LineOutlineCache& m_outlines;
    textengine::EmbeddedGlyphImages* m_images;
    int32_t m_runs = 0;
};

// The ink bounds are the line's before its rotation: turned as the walk
// turns the line (its units have y up, twips y down).
render::SRECT turnedInk(const int32_t* ink, int32_t rotation)
{
    render::SRECT out { 0, 0, 0, 0 };
    bool first = true;
    for (int32_t x : { ink[0], ink[1] })
        for (int32_t y : { ink[2], ink[3] }) {
            const textengine::EnginePoint p = textengine::addRotatedOffset(0, 0, rotation & 3, x, -y);
            const int32_t tx = p.x, ty = -p.y;
            out = first ? render::SRECT { tx, tx, ty, ty }
                        : render::SRECT { std::min(out.xmin, tx), std::max(out.xmax, tx), std::min(out.ymin, ty), std::max(out.ymax, ty) };
            first = false;
        }
    return out;
}

// The line's ink on the target in whole device pixels.
render::SRECT inkPixels(const NodeDrawRequest& r, const int32_t* ink, int32_t lineRotation, int32_t aa)
{
    render::SRECT device;
    render::MATRIX::transformRect(r.state->matrix, turnedInk(ink, lineRotation), device);
    return render::SRECT { int32_t(std::floor(double(device.xmin) / aa)), int32_t(std::ceil(double(device.xmax) / aa)),
        int32_t(std::floor(double(device.ymin) / aa)), int32_t(std::ceil(double(device.ymax) / aa)) };
}

int32_t antialiasOf(const NodeDrawRequest& r) { return r.display && r.display->antialias > 0 ? r.display->antialias : 1; }

// Device-font runs through the platform drawing context into the node's
// cached pixel store, which the node's edges then fill one rectangle with.
class DevicePass {
public:
    // 'ink': the line's ink on the target (inkPixels), grown by a pixel and
    // cut to the target for the store.
    DevicePass(const NodeDrawRequest& request, const render::SRECT& ink, LineGlyphStore& store)
        : m_request(request), m_store(store), m_antialias(antialiasOf(request))
    {
        if (!request.context)
            return;
        const render::SRECT grown { ink.xmin - 1, ink.xmax + 1, ink.ymin - 1, ink.ymax + 1 };
        render::SRECT::intersect(m_area, grown, textTargetPixels(request));
        if (m_area.xmax - m_area.xmin < 1 || m_area.ymax - m_area.ymin < 1)
            m_area = render::SRECT { 0, 0, 0, 0 };
    }
    ~DevicePass()
    {
        if (m_began)
            m_store.endDrawing();
    }

    // False when the run is not drawn here (no player or no FreeType face):
    // it goes to the outlines then. Off the target, or without a store,
    // nothing is drawn.
    bool draw(const LineGlyphRun& run)
    {
        if (!m_request.node->player())
            return false;
        if (m_area.isEmpty())
            return true;
        if (!m_began) {
            m_began = true;
            render::LockablePixelStore* store = m_store.beginDrawing(*m_request.node->player(), *m_request.node,
                m_area.xmax - m_area.xmin, m_area.ymax - m_area.ymin);
            if (!store) {
                m_failed = true;
                return true;   // nothing is drawn without a store
            }
            m_target.emplace(*store);
            m_glyphRuns.emplace(*m_target, m_request.state->matrix, m_antialias, m_area.xmin, m_area.ymin);
        }
        if (m_failed || !m_glyphRuns->draw(run))
            return m_failed;
        ++m_runs;
        return true;
    }

    // The store as one rectangle filled with its pixels (scale 20, at the
    // area's corner) through the node's colour transform.
    void addRectangle(NodeEdges& out)
    {
        // Glyphs without ink (spaces) leave nothing to show.
        if (!m_runs || !m_target || m_target->largestRenderWidth() == 0)
            return;
        m_began = false;
        render::MATRIX place;
        render::MATRIX::set(place, double(m_antialias) / kTwipsPerPixel, 0, 0, double(m_antialias) / kTwipsPerPixel,
            m_area.xmin * m_antialias, m_area.ymin * m_antialias);
        m_showed = addTextBitmapRectangle(m_request, m_store.endDrawing(), place, m_request.state->colorTransform, out);
    }
    bool showed() const { return m_showed; }

    int32_t runs() const { return m_runs; }

private:
    const NodeDrawRequest& m_request;
    LineGlyphStore& m_store;
    int32_t m_antialias;
    render::SRECT m_area { 0, 0, 0, 0 };
    std::optional<platform::fontdraw::DeviceDrawTarget> m_target;
    std::optional<DeviceGlyphRuns> m_glyphRuns;
    int32_t m_runs = 0;
    bool m_began = false;
    bool m_failed = false;
    bool m_showed = false;
};

// Where each run of the walk goes: a movie's embedded fonts to their glyph
// shapes, device-font runs to the platform drawing context, and the rest
// (every device run of a clip layer or a mask, whose coverage only the
// outlines give) to the outline path.
class RunDispatch final : public LineGlyphRunSink {
public:
    RunDispatch(EmbeddedRuns& embedded, DevicePass& device, OutlineRuns& outlines, bool coverageOnly)
        : m_embedded(embedded), m_device(device), m_outlines(outlines), m_coverageOnly(coverageOnly)
    {
    }

    void run(const LineGlyphRun& run) override
    {
        if (textengine::isEmbeddedFace(run.face))
            m_embedded.draw(run);
        else if (m_coverageOnly || !DeviceGlyphRuns::isDeviceFace(run.face) || !m_device.draw(run))
            m_outlines.draw(run);
    }

private:
    EmbeddedRuns& m_embedded;
    DevicePass& m_device;
    OutlineRuns& m_outlines;
    bool m_coverageOnly;
};

bool inkEmpty(const int32_t* ink) { return ink[0] >= ink[1] || ink[2] >= ink[3]; }

// A text line node draws through its line's render node (none: nothing).
bool drawTextLineNode(const NodeDrawRequest& request, NodeEdges& out, NodeContentSeam*)
{
    if (auto* line = dynamic_cast<TextLineObject*>(request.node->displayObject()))
        line->renderNode().draw(request, out);
    return true;
}

// The character id of a script-made text line's node (no definition data).
constexpr uint16_t kTextLineId = 0xfff1;

} // namespace

void TextLineRenderNode::installKind()
{
    static const bool installed = [] {
        nodeKinds().installOrStop(kCharTextLine, { .draw = drawTextLineNode, .runtimeId = kTextLineId });
        return true;
    }();
    (void)installed;
}

TextLineRenderNode::TextLineRenderNode(TextLineObject& line) : m_line(line) { }

TextLineRenderNode::~TextLineRenderNode() = default;

void TextLineRenderNode::draw(const NodeDrawRequest& request, NodeEdges& out)
{
    m_lastRuns = m_lastDeviceRuns = m_lastGlyphImageRuns = 0;
    // The line is hit-tested over its box, never its glyphs.
    if (request.hitTestOnly || inkEmpty(m_line.inkBounds()) || m_line.engineLine().empty())
        return;
    render::RColor* mask = request.node->aux().clipDepth ? newMaskColor(request.context, out.colors) : nullptr;
    const render::SRECT ink = inkPixels(request, m_line.inkBounds(), m_line.lineRotationCode(), antialiasOf(request));
    // A profiling tool that asked for display objects hears of the line's ink.
    CorePlayer* player = request.node->player();
    DisplayRegions* regions = player ? displayTreeOf(*player).regions : nullptr;
    const uint64_t start = regions ? regions->now() : 0;
    textengine::TextEngineLockHolder held;
    DevicePass device(request, ink, m_store);
    // The outlines kept are of the faces the line held when they were
    // asked: a line set up since may hold others.
    if (m_outlineSetup != m_line.setupCount()) {
        m_outlines.forget();
        m_outlineSetup = m_line.setupCount();
    }
    OutlineRuns outlines(request, out, mask, m_outlines);
    // A clip layer or a script mask covers with its edges: the glyphs' own,
    // never the text bitmap's rectangle or glyph images.
    const bool coverageOnly = mask || (request.node->flags() & SObject::kIsMask);
    std::optional<textengine::EmbeddedGlyphImages> images;
    if (!coverageOnly)
        images.emplace(request, out, ink, this);
    EmbeddedRuns embedded(request, out, mask, m_outlines, images ? &*images : nullptr);
    RunDispatch dispatch(embedded, device, outlines, coverageOnly);
    walkGlyphRuns(m_line.engineLine(), m_line.lineRotationCode(), dispatch);
    device.addRectangle(out);
    m_lastDeviceRuns = device.runs();
    m_lastGlyphImageRuns = images ? images->runs() : 0;
    m_lastRuns = outlines.runs() + embedded.runs() + device.runs() + m_lastGlyphImageRuns;
    // The ink's region, in the sub-samples of the node's surface.
    if (regions) {
        const int32_t aa = antialiasOf(request);
        regions->nodeDrawn(kTelemetryLabel, *request.node, {ink.xmin * aa, ink.xmax * aa, ink.ymin * aa, ink.ymax * aa}, start);
    }
    // A line set up again without device glyphs (or with only spaces)
    // keeps no pixels.
    if (!device.showed() && m_store.store())
        m_store.drop();
}

uint32_t TextLineRenderNode::memorySize() const
{
    uint32_t size = kNodeBytes;
    if (const render::LockablePixelStore* store = m_store.store())
        size += uint32_t(store->width()) * uint32_t(store->height()) * 4;
    if (m_store.hasBitmapView())
        size += kBitmapCoreBytes + kColorSourceBytes + kEdgeBufferBytes;
    return size + uint32_t(m_outlines.wordsKept() * 4);
}

} // namespace coreplayer
