/*
 * Walks a drawing list once, command by command, and turns it into raster edges with the colour
 * sources that paint them. EdgeWalk keeps the pen twice, in list twips and in device sub-samples;
 * line, curve and cubic all end in segment, which hands the same device curve to the stroker and
 * to the fill builder. Colour sources come from sourceFor, lineColour and textureSource, each
 * linked into the caller's chain by newColor. Edges live in the output's pool, so they last only
 * until that pool is reset. updateExactBounds runs the same walk into a throwaway shape just to
 * measure the strokes.
 */
#include "player/display/drawinglist/DrawingEdges.h"

#include "player/display/drawinglist/DrawingList.h"
#include "player/display/fills/BitmapFills.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/bitmap/TriangleTextureMap.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/RColor.h"
#include "render/raster/color/ShaderFill.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/primitives/CubicCurve.h"
#include "render/raster/stroke/Stroker.h"
#include "render/raster/primitives/LineWidth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace coreplayer {

using namespace drawing;

// The colour sources are heap objects behind a raw pointer, so no member destructor would free
// them; reset has to run before the members go.
DrawingShape::~DrawingShape()
{
    reset();
}

// Each source goes in at the head, so a walk along 'colors' meets the newest first: after three
// calls from a zero counter the layerOrder values read 2, 1, 0. The counter moves only when the
// allocation succeeded.
render::RColor* DrawingOutput::newColor()
{
    void* memory = ::operator new(sizeof(render::RColor), std::nothrow);
    if (!memory)
        return nullptr;
    // The object is created in place over this zeroed memory, so the clearing has to come before
    // create.
    std::memset(memory, 0, sizeof(render::RColor));
    render::RColor* c = render::RColor::create(memory, false);
    c->layerOrder = counter++;
    c->next = colors;
    colors = c;
    return c;
}

// Colour sources are deleted one by one, while the edges are merely forgotten, because their
// memory belongs to the pool. Pointers taken earlier from 'edges' or 'colors' are dead after this
// call. The counter restarts at 0, so the next build numbers its sources afresh.
void DrawingShape::reset()
{
    for (render::RColor* c = colors; c;) {
        render::RColor* next = c->next;
        delete c;
        c = next;
    }
    colors = nullptr;
    edges = nullptr;
    colorCounter = 0;
    pool.reset();
}

// Picks the width by the scale bits of 'flags'. With readBack set those bits are ignored and the
// stroke is measured as a normally scaled one. The result for normal scaling is what lineWidth
// returns; the lower limit of 1 at the end applies to the other modes.
int32_t deviceStrokeWidth(int32_t width, uint16_t flags, const render::MATRIX& matrix, int32_t antialias, bool readBack)
{
    const uint16_t mode = readBack ? 0 : (flags & Style::kScaleMask);
    if (mode == Style::kScaleNormal)
        return render::lineWidth(matrix, width);
    int32_t w;
    if (mode == Style::kScaleNone) {
        // An unscaled stroke ignores the matrix: 20 twips make a pixel, so 40 twips at an
        // anti-alias size of 4 give 160 / 20 = 8 sub-samples. A width of 4 gives 16 / 20 = 0 and
        // is raised to 1 below. The product is formed in 64 bits so that a large width cannot
        // overflow it.
        w = int32_t(int64_t(width) * antialias / 20);
    } else {
        render::SPOINT v;
        // The width is sent through the matrix as a vector, without the translation, and one
        // component is kept: y for horizontal scaling, x for vertical.
        render::MATRIX::deltaTransformPoint(matrix, { width, width }, v);
        w = mode == Style::kScaleHorizontal ? v.y : v.x;
    }
    return w <= 0 ? 1 : w;
}

render::SRECT edgeBounds(const render::REdge* edges)
{
    render::SRECT r;
    for (const render::REdge* e = edges; e; e = e->next) {
        render::SRECT::unionPoint(r, e->anchor1);
        render::SRECT::unionPoint(r, e->anchor2);
        // A curve stays within the triangle of its two anchors and its control point, so adding
        // the control point gives a box that holds the curve, though it may be larger than the
        // curve itself. For a line the control point is left out.
        if (!e->isLine)
            render::SRECT::unionPoint(r, e->control);
    }
    return r;
}

namespace {

constexpr uint8_t kGradientPad = 0;

class EdgeWalk {
public:
    // The list and the build are held by reference and must outlive the walk. Fills and strokes
    // get separate builders over one pool, because they use different fill rules.
    EdgeWalk(const DrawingList& list, const DrawingBuild& build, DrawingOutput out)
        : m_list(list)
        , m_build(build)
        , m_out(out)
        , m_fill(out.pool, build.host, &build.display)
        , m_stroker(out.pool, build.host, &build.display, 0, 0)
    {
        m_fill.fillRule = render::REdge::kRuleEvenOdd;
        m_stroker.fillRule = render::REdge::kRuleNonZero;
        // A list may draw before its first move. The device pen therefore starts at the mapped
        // origin, which is not (0, 0) once the matrix has a translation.
        m_device = m_deviceStart = toDevice({ 0, 0 });
    }

    void run();

private:
    // The grid replaces the matrix rather than following it; applying both would count the matrix
    // twice.
    render::SPOINT toDevice(const render::SPOINT& p) const
    {
        render::SPOINT out;
        if (m_build.scale9)
            m_build.scale9->mapPoint(p, out);
        else
            render::MATRIX::transformPoint(m_build.matrix, p, out);
        return out;
    }
    // Held at 1 or more, so a display state with a size of 0 still gives usable widths and scales.
    int32_t antialias() const { return std::max(1, m_build.display.antialias); }
    render::RColor* sourceFor(const Command& fill);
    void setGradientMatrix(render::RColor& source, const render::MATRIX& fillMatrix);
    void finishSource(render::RColor& source);
    render::RColor* lineColour();
    // The command is stored by value, since the walk reads each new command into the same
    // variable.
    void noteSource(render::RColor* source, const Command& c) const
    {
        if (m_build.sources)
            m_build.sources->push_back({ source, c });
    }
    void path(const Command& c);
    void triangles(const Command& c);
    // The bitmap of the fill mapped onto one triangle by its texture coordinates.
    render::RColor* textureSource(const render::FloatPoint (&device)[3], const float* const (&uvt)[3], int32_t stride);
    void segment(const render::QuadCurve& deviceSegment, const render::SPOINT& end, const render::SPOINT& deviceEnd, bool advance);
    void line(const render::SPOINT& to, bool advance);
    void curve(const render::SPOINT& control, const render::SPOINT& to);
    void cubic(const Command& c);
    void closeFill();
    void endStroke();
    void lineStyle(const Command& c);

    const DrawingList& m_list;
    const DrawingBuild& m_build;
    DrawingOutput m_out;
    render::EdgeBuilder m_fill;
    render::Stroker m_stroker;
    render::RColor* m_fillSource = nullptr;
    // Kept beside the source because path and triangle commands make further sources from the
    // current fill.
    Command m_fillCommand;
    // These two outlive a single path command, so that a continuing path can take up the sources
    // of the one before it.
    render::RColor* m_pathFill = nullptr;
    render::RColor* m_pathLine = nullptr;
    // Active means that a line style is in force; begun means that the stroker has an open stroke.
    // A style with no segment after it is active but never begun, and makes no edges of its own.
    bool m_strokeActive = false;
    bool m_strokeBegun = false;
    int32_t m_strokeWidth = 0;
    uint32_t m_strokeColor = 0;
    uint16_t m_strokeAlpha = 0;
    // Null for a plain coloured stroke, otherwise the address of m_lineFillCommand below.
    const Command* m_lineFill = nullptr;
    Command m_lineFillCommand;
    Command m_lineStyleCommand;
    render::SPOINT m_pen;           // list twips
    render::SPOINT m_device;        // device sub-samples
    // The device point at which the current fill contour began; closeFill draws back to it.
    render::SPOINT m_deviceStart;
};

void EdgeWalk::finishSource(render::RColor& source)
{
    // Sources are built for a context with a target; otherwise they only
    // record the context and are built when painted.
    if (render::RasterContext* context = m_build.context) {
        // A hit test takes this way even when the target has a store, which spares it building the
        // source. Without a context the source is left as it was set up.
        if (m_build.hitTestOnly || !context->target().store)
            source.context = context;
        else
            render::RColor::buildCache(source, context);
    }
}

// Computes the matrix that leads from device space back to the gradient: the fill matrix joined
// with the drawing matrix, inverted and turned to fixed point. The source must already be of the
// gradient kind, since its kindData is read as GradientData.
void EdgeWalk::setGradientMatrix(render::RColor& source, const render::MATRIX& fillMatrix)
{
    auto& data = *static_cast<render::GradientData*>(source.kindData);
    // Only the translations are multiplied: the gradient's by 256 for pad and by 255 for the other
    // spreads, the drawing's by 256 in both cases. A gradient offset of 100 becomes 25600 under
    // pad and 25500 under reflect.
    const int32_t factor = data.spread() == render::GradientData::kSpreadPad ? 256 : 255;
    render::MATRIX g = fillMatrix;
    g.tx = int32_t(int64_t(g.tx) * factor);
    g.ty = int32_t(int64_t(g.ty) * factor);
    render::MATRIX d = m_build.matrix;
    d.tx = int32_t(int64_t(d.tx) * 256);
    d.ty = int32_t(int64_t(d.ty) * 256);
    render::MATRIX product;
    render::MATRIX::concat(g, d, product);
    if (m_build.context)
        m_build.context->unscaleMatrixInPlace(product);
    render::MATRIX inverse;
    if (!render::MATRIX::invert(product, inverse, m_build.floatPlayer)) {
        // Degenerate gradients are drawn as if nearly flat.
        if (data.type == render::GradientData::kLinear && render::MATRIX::getD(product) == 0) {
            render::MATRIX::setD(product, 1.0);
        } else if (data.type != render::GradientData::kLinear && render::MATRIX::getB(product) == 0 && render::MATRIX::getC(product) == 0) {
            if (render::MATRIX::getA(product) == 0)
                render::MATRIX::setA(product, 1e-6);
            if (render::MATRIX::getD(product) == 0)
                render::MATRIX::setD(product, 1e-6);
        }
        // If the adjusted product cannot be inverted either, data.inverse keeps what setupGradient
        // left in it.
        if (!render::MATRIX::invert(product, inverse, m_build.floatPlayer))
            return;
    }
    render::MATRIX::toFixed(inverse);
    inverse.type = render::MATRIX::kFixedInverse;
    data.inverse = inverse;
}

// Makes a fresh source on each call, so calling it twice for one command gives two sources with
// different layerOrder values. Null means that memory failed; callers take that as no fill.
render::RColor* EdgeWalk::sourceFor(const Command& c)
{
    render::RColor* source = m_out.newColor();
    if (!source)
        return nullptr;
    const render::ColorTransform* ct = &m_build.colorTransform;
    switch (c.kind()) {
    case kSolidFill: {
        const uint32_t rgb = c.word(Offset::kSolidColor);
        // The stored alpha is divided by 100 in integers: 25500 gives 255 and 12750 gives 127.
        render::RColor::setupSolid(*source, ct, int32_t((rgb >> 16) & 0xff), int32_t((rgb >> 8) & 0xff), int32_t(rgb & 0xff),
            c.half(Offset::kSolidAlpha) / 100);
        break;
    }
    case kGradientFill: {
        const render::MATRIX* m = m_list.matrixRecord(c.word(Offset::kFillMatrix));
        const render::GradientRecord* g = m_list.gradientRecord(c.word(Offset::kGradientRecord));
        // With a record missing the caller still gets a source, so the fill's edges are built, but
        // this source is neither finished nor noted.
        if (!m || !g)
            return source;
        const uint32_t options = c.word(Offset::kGradientOptions);
        uint8_t flags = (options & GradientOptions::kLinearRgb) ? 1 : 0;
        // Reflect is tested first and wins when both spread bits are set.
        if (options & GradientOptions::kReflect)
            flags |= render::GradientData::kSpreadReflect;
        else if (options & GradientOptions::kRepeat)
            flags |= render::GradientData::kSpreadRepeat;
        else
            flags |= kGradientPad;
        render::setupGradient(*source, ct, c.half(Offset::kGradientKind) == 1, flags, GradientOptions::focal(options), *m, *g);
        if (source->kind == render::ColorKind::Gradient)
            setGradientMatrix(*source, *m);
        break;
    }
    case kBitmapFill: {
        const render::MATRIX* m = m_list.matrixRecord(c.word(Offset::kFillMatrix));
        BitmapDataRef* ref = m_list.bitmapRecord(c.word(Offset::kBitmapRef));
        render::SBitmapCore* core = ref ? ref->bitmap() : nullptr;
        render::setupBitmap(*source, ct, core, m ? *m : render::MATRIX(), c.byte(Offset::kBitmapClamp), c.byte(Offset::kBitmapSmooth));
        // The inverse is written only if the setup really produced a bitmap source; for any other
        // kind, kindData must not be read as bitmap data.
        if (source->kind == render::ColorKind::Bitmap) {
            render::BitmapFillData& data = render::bitmapDataOf(*source);
            computeBitmapFillMatrix(m_build.matrix, m ? *m : render::MATRIX(), antialias(), data.inverse, m_build.floatPlayer);
            data.inverse.type = render::MATRIX::kFixedInverse;
            source->seeThrough = 1;
        }
        break;
    }
    default: {
        // A shader fill maps its pixels to twips as a bitmap fill does.
        const render::MATRIX* m = m_list.matrixRecord(c.word(Offset::kFillMatrix));
        DrawingShader* shader = c.kind() == kShaderFill ? m_list.shaderRecord(c.word(Offset::kShader)) : nullptr;
        render::RColor::setupShader(*source, ct, m ? *m : render::MATRIX(), shader ? shader->fillInstance() : nullptr);
        render::ShaderRecord& record = *static_cast<render::ShaderRecord*>(source->kindData);
        computeBitmapFillMatrix(m_build.matrix, m ? *m : render::MATRIX(), antialias(), record.inverse, m_build.floatPlayer);
        record.inverse.type = render::MATRIX::kFixedInverse;
        break;
    }
    }
    finishSource(*source);
    noteSource(source, c);
    return source;
}

// The common end of line and curve; cubics arrive here through curve. 'q' is already in device
// space and starts at m_device. Stroke and fill receive the same curve, which keeps the outline
// exactly on the fill's border.
void EdgeWalk::segment(const render::QuadCurve& q, const render::SPOINT& end, const render::SPOINT& deviceEnd, bool advance)
{
    if (m_strokeActive) {
        // The stroke is opened by its first segment, so its colour source is made here, after a
        // line fill has had the chance to replace the solid colour.
        if (!m_strokeBegun) {
            m_stroker.beginStroke(m_strokeWidth, lineColour());
            m_strokeBegun = true;
        }
        m_stroker.addSegment(q);
    }
    if (m_fillSource && !m_build.strokesOnly) {
        m_fill.addCurve(q);
    }
    // Without advance both pens stay put, and the next segment starts from the same point as this
    // one.
    if (advance) {
        m_pen = end;
        m_device = deviceEnd;
    }
}

// A line fill takes precedence over the solid colour. It is noted with its own fill command inside
// sourceFor, whereas a solid stroke is noted with its line style. Each call makes a new source, so
// a stroke reopened after a move gets another one.
render::RColor* EdgeWalk::lineColour()
{
    if (m_lineFill)
        return sourceFor(*m_lineFill);
    render::RColor* colour = m_out.newColor();
    if (colour) {
        render::RColor::setupSolid(*colour, &m_build.colorTransform, int32_t((m_strokeColor >> 16) & 0xff),
            int32_t((m_strokeColor >> 8) & 0xff), int32_t(m_strokeColor & 0xff), m_strokeAlpha / 100);
        finishSource(*colour);
        noteSource(colour, m_lineStyleCommand);
    }
    return colour;
}

// The edges come from the shared path buffer, not from segment. An open stroke is ended first,
// because the buffer drives the same stroker itself.
void EdgeWalk::path(const Command& c)
{
    const render::GraphicsPathBuffer* buffer = m_list.pathBuffer();
    if (!buffer || m_build.strokeBoundsPass)
        return;
    const render::PathEntry entry = DrawingList::pathEntry(c);
    endStroke();
    // Consecutive paths of one winding fill as one shape; any other path
    // gets colour sources of its own.
    if (!entry.continues) {
        m_pathFill = m_fillSource && !m_build.strokesOnly ? sourceFor(m_fillCommand) : nullptr;
        m_pathLine = m_strokeActive ? lineColour() : nullptr;
    }
    m_fill.leftColor = m_pathFill;
    m_fill.fillRule = entry.winding == 2 ? render::REdge::kRuleNonZero : render::REdge::kRuleEvenOdd;
    m_stroker.leftColor = m_pathLine;
    const int32_t version = m_list.owner() ? m_list.owner()->movieVersion() : DrawingListOwner::kNoTimelineVersion;
    buffer->buildPathEdges(entry, version, m_build.matrix, antialias(), m_strokeWidth, m_pathFill ? &m_fill : nullptr,
        m_strokeActive ? &m_stroker : nullptr, m_pen);
    // The fill builder is shared with the plain commands, so its colour and even-odd rule are put
    // back. Setting both device points to the pen leaves closeFill nothing to draw until the pen
    // moves again.
    m_fill.leftColor = m_fillSource;
    m_fill.fillRule = render::REdge::kRuleEvenOdd;
    m_device = m_deviceStart = toDevice(m_pen);
}

// Gives one triangle a bitmap source whose map is derived from its device corners and texture
// values. An absent bitmap, or one of zero width or height, is turned away before any source is
// made.
render::RColor* EdgeWalk::textureSource(const render::FloatPoint (&device)[3], const float* const (&uvt)[3], int32_t stride)
{
    BitmapDataRef* ref = m_list.bitmapRecord(m_fillCommand.word(Offset::kBitmapRef));
    render::SBitmapCore* bitmap = ref ? ref->bitmap() : nullptr;
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0)
        return nullptr;
    render::RColor* source = m_out.newColor();
    if (!source)
        return nullptr;
    render::RColor::setKind(*source, render::ColorKind::TriangleBitmap);
    render::TriangleBitmapData& d = render::triangleDataOf(*source);
    const bool clipped = m_fillCommand.byte(Offset::kBitmapClamp) != 0;
    d.bitmap = bitmap;
    d.style = uint8_t(render::BitmapFillData::kStyleBase | (clipped ? render::BitmapFillData::kClipped : 0)
        | (m_fillCommand.byte(Offset::kBitmapSmooth) ? 0 : render::BitmapFillData::kNotSmoothed));
    d.transform = m_build.colorTransform;
    d.antialias = uint8_t(antialias());
    source->seeThrough = 1;
    float values[3][3];
    render::triangleTextureValues(uvt, stride, values);
    render::triangleTextureMap(device, float(antialias()), values, bitmap->width(), bitmap->height(), clipped, d.map);
    finishSource(*source);
    return source;
}

// All the strokes of one command share a single colour source, while the fill asks 'sources' for
// one per triangle. The pen is not handed over, so it stays where it was before the command.
void EdgeWalk::triangles(const Command& c)
{
    const render::GraphicsPathBuffer* buffer = m_list.pathBuffer();
    if (!buffer || m_build.strokeBoundsPass)
        return;
    endStroke();
    // Each drawn triangle takes a source of its own from the fill.
    class Sources final : public render::TriangleSources {
    public:
        explicit Sources(EdgeWalk& walk) : m_walk(walk) { }
        bool bitmapFill() const override { return m_walk.m_fillCommand.kind() == kBitmapFill; }
        render::RColor* next(const render::FloatPoint (&p)[3], const float* const (&uvt)[3], int32_t stride) override
        {
            // A stride of 0 means that there are no texture coordinates; the triangle then takes
            // an ordinary source of the fill command.
            return stride ? m_walk.textureSource(p, uvt, stride) : m_walk.sourceFor(m_walk.m_fillCommand);
        }

    private:
        EdgeWalk& m_walk;
    } sources(*this);
    const bool filling = m_fillSource && !m_build.strokesOnly;
    m_stroker.leftColor = m_strokeActive ? lineColour() : nullptr;
    buffer->buildTriangleEdges(DrawingList::trianglesEntry(c), m_build.matrix, m_strokeWidth, filling ? &m_fill : nullptr,
        m_strokeActive ? &m_stroker : nullptr, &sources);
}

void EdgeWalk::line(const render::SPOINT& to, bool advance)
{
    const render::SPOINT d = toDevice(to);
    render::QuadCurve q;
    // The segment starts from the stored device pen instead of mapping the old point again, so
    // neighbouring segments meet at the very same sub-sample.
    render::QuadCurve::setLine(q, m_device, d);
    segment(q, to, d, advance);
}

void EdgeWalk::curve(const render::SPOINT& control, const render::SPOINT& to)
{
    const render::SPOINT d = toDevice(to);
    render::QuadCurve q;
    render::QuadCurve::setCurve(q, m_device, toDevice(control), d);
    segment(q, to, d, true);
}

// Cuts the curve in list twips and passes each piece through curve, which maps it to the device.
// The operands are two control points at bytes 4 and 12 and the end point at byte 20.
void EdgeWalk::cubic(const Command& c)
{
    const float points[8] = { float(m_pen.x), float(m_pen.y), float(c.coordinate(4)), float(c.coordinate(8)),
        float(c.coordinate(12)), float(c.coordinate(16)), float(c.coordinate(20)), float(c.coordinate(24)) };
    render::CubicQuads quads;
    render::resetCubicQuads(quads, m_build.matrix);
    render::cubicToQuads(points, 0, float(antialias()), quads);
    for (int32_t i = 0; i < quads.pieces(); ++i) {
        const render::FloatPoint& q = quads.control(i);
        const render::FloatPoint& e = quads.end(i);
        curve({ int32_t(std::lround(q.x)), int32_t(std::lround(q.y)) },
            { int32_t(std::lround(e.x)), int32_t(std::lround(e.y)) });
    }
    // The pieces were rounded to whole twips, so the pen is set to the command's own end point;
    // this keeps rounding from adding up over a chain of cubics.
    m_pen = { c.coordinate(20), c.coordinate(24) };
    m_device = toDevice(m_pen);
}

// Adds the closing line to the fill alone, so an open outline is not stroked along it. m_device is
// left at the pen; a caller that starts a new contour has to move m_deviceStart itself.
void EdgeWalk::closeFill()
{
    if (m_fillSource && !m_build.strokesOnly && m_device != m_deviceStart) {
        render::QuadCurve q;
        render::QuadCurve::setLine(q, m_device, m_deviceStart);
        m_fill.addCurve(q);
    }
}

// Does nothing when no stroke is open, so callers need not check first.
void EdgeWalk::endStroke()
{
    if (m_strokeBegun) {
        m_stroker.endStroke();
        m_strokeBegun = false;
    }
}

// Ends the stroke drawn in the old style before any of its settings change. The line fill is
// dropped too, so a fill for the line has to follow its line style in the list.
void EdgeWalk::lineStyle(const Command& c)
{
    endStroke();
    m_lineFill = nullptr;
    m_strokeActive = !c.byte(Offset::kNoLine);
    if (!m_strokeActive)
        return;
    m_lineStyleCommand = c;
    const uint16_t flags = c.half(Offset::kStyleFlags);
    // In a grid a scaled stroke keeps the width the mapping gives it, as
    // a shape's strokes do.
    const bool mappedWidth = m_build.scale9 && (flags & Style::kScaleMask) == Style::kScaleNormal
        && !m_build.display.allStrokesAsCentreLines;
    m_strokeWidth = mappedWidth ? m_build.scale9->mapLength(c.half(Offset::kWidth))
                                : deviceStrokeWidth(c.half(Offset::kWidth), flags, m_build.matrix, antialias(),
                                      m_build.display.allStrokesAsCentreLines);
    m_stroker.flags = uint16_t(flags & ~0x8);
    m_stroker.miterLimit = c.half(Offset::kMiter);
    m_strokeColor = c.word(Offset::kLineColor);
    m_strokeAlpha = c.half(Offset::kLineAlpha);
}

// Reads until the list has no further command. Each command either changes the current fill, line
// style or pen, or adds edges using them, so the order of the list decides the result.
void EdgeWalk::run()
{
    uint32_t offset = 0;
    Command c;
    while (m_list.read(offset, c)) {
        switch (c.kind()) {
        case kSolidFill:
        case kGradientFill:
        case kBitmapFill:
        case kShaderFill:
            // A fill meant for the line leaves the area fill alone, and is ignored while no line
            // style is active. Ending the stroke first lets the segments already drawn keep their
            // colour; the next segment opens a stroke with the new one.
            if (c.byte(Offset::kLineFill)) {
                if (m_strokeActive) {
                    endStroke();
                    m_lineFillCommand = c;
                    m_lineFill = &m_lineFillCommand;
                }
                break;
            }
            closeFill();
            m_fillSource = nullptr;
            // An empty solid or gradient fill just ends the previous one. The byte is read for
            // these two kinds alone.
            if ((c.kind() == kSolidFill || c.kind() == kGradientFill) && c.byte(Offset::kNoFill))
                break;
            m_fillCommand = c;
            // When only strokes are wanted the source is a bare placeholder: it is not set up or
            // noted, and the tests of strokesOnly keep it from receiving edges.
            if (m_build.strokesOnly) {
                m_fillSource = m_out.newColor();
            } else {
                m_fillSource = sourceFor(c);
            }
            m_fill.leftColor = m_fillSource;
            m_deviceStart = m_device;
            break;
        case kLineStyle:
            lineStyle(c);
            break;
        case kMove:
            endStroke();
            closeFill();
            // A hidden move still ends the stroke and closes the contour, but the pen remains
            // where it is and becomes the new start.
            if (!c.byte(Offset::kHidden)) {
                m_pen = { c.coordinate(Offset::kX), c.coordinate(Offset::kY) };
                m_device = toDevice(m_pen);
            }
            m_deviceStart = m_device;
            break;
        case kLine:
            line({ c.coordinate(Offset::kX), c.coordinate(Offset::kY) }, c.byte(Offset::kPenAdvance));
            break;
        case kCurve:
            curve({ c.coordinate(4), c.coordinate(8) }, { c.coordinate(12), c.coordinate(16) });
            break;
        case kCubic:
            if (!m_build.strokeBoundsPass)
                cubic(c);
            break;
        case kEndFill:
            // Only the fill ends here; an open stroke runs on into the next segment.
            closeFill();
            m_fillSource = nullptr;
            break;
        case kPath:
            path(c);
            break;
        case kTriangles:
            triangles(c);
            break;
        default:
            break;
        }
    }
    // Both builders must be completed before their edges are taken, or the last contour would stay
    // open and the last stroke unfinished.
    closeFill();
    endStroke();
    // Strokes end up first, then fills, then what the output held.
    render::REdge* strokes = m_stroker.edges();
    render::REdge* fills = m_fill.edges();
    for (render::REdge* chain : { fills, strokes }) {
        if (!chain)
            continue;
        render::REdge* tail = chain;
        while (tail->next)
            tail = tail->next;
        tail->next = m_out.edges;
        m_out.edges = chain;
    }
}

} // namespace

void buildDrawingEdges(const DrawingList& list, const DrawingBuild& build, DrawingOutput out)
{
    EdgeWalk(list, build, out).run();
}

// The reset comes first and destroys the shape's earlier edges and sources, so nothing may still
// refer to them.
void buildDrawingEdges(const DrawingList& list, const DrawingBuild& build, DrawingShape& out)
{
    out.reset();
    buildDrawingEdges(list, build, out.output());
}

// The request is cleared before the work, so a second call does nothing until the list asks again,
// even if this pass finds no edges.
void updateExactBounds(DrawingList& list)
{
    if (!list.needsExactPass())
        return;
    list.clearNeedsExactPass();
    DrawingBuild build;
    // Under the identity the edges stay in the list's own coordinates, so their box can be joined
    // directly with the fill bounds.
    render::MATRIX::setIdentity(build.matrix, true);
    build.strokeBoundsPass = list.owner() && versions::exactPassBoundsStrokes(list.owner()->movieVersion());
    build.strokesOnly = true;
    DrawingShape shape;
    buildDrawingEdges(list, build, shape);
    // The box is plain values; the edges it was measured from go away with 'shape' at the end of
    // the function.
    render::SRECT bounds = edgeBounds(shape.edges);
    render::SRECT::unionRect(bounds, bounds, list.fillBounds());
    if (!bounds.isEmpty())
        list.setStrokeBounds(bounds);
}

} // namespace coreplayer
