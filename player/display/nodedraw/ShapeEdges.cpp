#include "player/display/nodedraw/ShapeEdges.h"

#include "player/loading/shapes/MorphShapeReader.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/stroke/Stroker.h"

#include <cstring>
#include <new>

namespace coreplayer {

namespace {

constexpr int kMoveBit = 0x01;
constexpr int kLineBit = 0x08;
constexpr int kNewStylesBit = 0x10;

// The fill and stroke builders of one walk: pair A takes the records as
// read, pair B (scale-nine only) the mapped records.
struct Builders {
    Builders(const ShapeEdgeRequest& r, bool scale9)
        : fillA(*r.pool, r.host, r.display)
        , fillB(*r.pool, r.host, r.display)
        , strokeA(*r.pool, r.host, r.display, 0, LineStyle::kDefaultMiterLimit)
        , strokeB(*r.pool, r.host, r.display, 0, LineStyle::kDefaultMiterLimit)
        , mapped(scale9)
    {
        if (scale9) {
            fillA.mode = strokeA.mode = EdgeBuilder::kRecordPass;
            fillB.mode = strokeB.mode = EdgeBuilder::kMappedPass;
        }
    }

    void setInverse(const MATRIX& inverse)
    {
        for (EdgeBuilder* b : { static_cast<EdgeBuilder*>(&fillA), static_cast<EdgeBuilder*>(&fillB),
                 static_cast<EdgeBuilder*>(&strokeA), static_cast<EdgeBuilder*>(&strokeB) })
            b->setBoundsInverse(inverse);
    }
    void setFills(RColor* left, RColor* right, uint8_t rule)
    {
        for (EdgeBuilder* b : { &fillA, &fillB }) {
            b->leftColor = left;
            b->rightColor = right;
            b->fillRule = rule;
        }
    }
    void addFill(const QuadCurve& q, const QuadCurve& q9)
    {
        fillA.addCurve(q);
        if (mapped)
            fillB.addCurve(q9);
    }
    void beginStroke(const ShapeLineStyle& style)
    {
        for (Stroker* s : { &strokeA, &strokeB }) {
            s->flags = style.flags;
            s->miterLimit = style.miterLimit;
            s->beginStroke(style.width, style.color);
        }
        stroking = true;
    }
    void addStroke(const QuadCurve& q, const QuadCurve& q9)
    {
        strokeA.addSegment(q);
        if (mapped)
            strokeB.addSegment(q9);
    }
    // An edge record: to the fill builders while a fill is active, to the
    // strokers while a stroke is open.
    void addEdge(const QuadCurve& q, const QuadCurve& q9)
    {
        if (fillActive)
            addFill(q, q9);
        if (stroking)
            addStroke(q, q9);
    }
    // A move or a new line style: the open stroke ends and, when 'wanted',
    // the current line style's stroke begins.
    void restroke(const ShapeParser& p, bool wanted)
    {
        endStroke();
        const ShapeLineStyle& style = p.lineStyle(p.line);
        if (wanted && p.line > 0 && style.color)
            beginStroke(style);
    }
    void endStroke()
    {
        if (!stroking)
            return;
        strokeA.endStroke();
        strokeB.endStroke();
        stroking = false;
    }
    // Every builder's edges in one list.
    REdge* takeEdges()
    {
        REdge* all = nullptr;
        for (EdgeBuilder* b : { static_cast<EdgeBuilder*>(&fillA), static_cast<EdgeBuilder*>(&fillB),
                 static_cast<EdgeBuilder*>(&strokeA), static_cast<EdgeBuilder*>(&strokeB) }) {
            prependEdges(b->edges(), all);
            b->clearEdges();
        }
        return all;
    }

    EdgeBuilder fillA, fillB;
    Stroker strokeA, strokeB;
    bool mapped;
    bool fillActive = false;
    bool stroking = false;
};

// Strokes off (hit testing) and the mask fill, again after each new style table.
void adjustStyles(ShapeParser& p, const ShapeEdgeRequest& r, bool created)
{
    if (r.mask) {
        buildMaskFill(p, !created);
        return;
    }
    if (r.hitTestOnly) {
        for (int32_t i = 1; i <= p.lineCount(); ++i)
            p.clearLineColor(i);
    }
}

// Under a matrix that is not a plain positive scale, bounds are collected
// in the shape's own space: every builder maps back through the inverse.
bool boundsInverse(const ShapeParser& p, Builders& b, MATRIX& inverse)
{
    if (MATRIX::isPositiveScaleOnly(p.matrix()) || !MATRIX::invert(p.matrix(), inverse, true))
        return false;
    MATRIX::toFloat(inverse);
    b.setInverse(inverse);
    return true;
}

bool boundsValid(const RColor& c)
{
    return c.bounds && !c.bounds[0].isEmpty() && !c.bounds[1].isEmpty();
}

// After a scale-nine walk: bitmap and gradient fills map their unmapped
// bounds onto their mapped bounds; every source gets its cache.
void refitFills(ShapeParser& p, bool buildCaches, const MATRIX* inverse)
{
    const bool floatForm = p.matrix().isFloat();
    for (RColor* c = *p.colorList; c; c = c->next) {
        if ((c->kind == ColorKind::Bitmap || c->kind == ColorKind::Gradient) && boundsValid(*c)) {
            MATRIX fit, extra;
            MATRIX::rectToRect(c->bounds[0], c->bounds[1], fit, floatForm);
            if (inverse) {
                // Bounds in the shape's own space: back, refit, forward.
                MATRIX back = *inverse, forward = p.matrix(), step;
                MATRIX::concat(back, fit, step);
                MATRIX::concat(step, forward, extra);
            } else {
                extra = fit;
            }
            p.setupColor(*c, buildCaches, &extra, 1);
        } else if (buildCaches && p.rasterContext && c->kind != ColorKind::ClipMask) {
            RColor::buildCache(*c, p.rasterContext);
        }
    }
}

} // namespace

RColor* newMaskColor(RasterContext* context, RColor*& list)
{
    void* memory = ::operator new(sizeof(RColor));
    std::memset(memory, 0, sizeof(RColor));
    RColor* c = new (memory) RColor();
    RColor::setKind(*c, ColorKind::ClipMask);
    c->layerOrder = 1;
    c->context = context;
    c->next = list;
    list = c;
    if (context && context->target().store)
        RColor::buildCache(*c, context);
    return c;
}

void buildMaskFill(ShapeParser& p, bool create)
{
    RColor* mask = create ? newMaskColor(p.rasterContext, *p.colorList) : nullptr;
    if (!mask) {
        // The mask source made by the first call is the list's clip-kind source.
        for (RColor* c = *p.colorList; c && !mask; c = c->next)
            mask = c->kind == ColorKind::ClipMask ? c : nullptr;
    }
    for (int32_t i = 1; i <= p.fillCount(); ++i)
        p.setFillStyle(i, mask);
    for (int32_t i = 1; i <= p.lineCount(); ++i)
        p.clearLineColor(i);
}

void prependEdges(REdge* edges, REdge*& list)
{
    if (!edges)
        return;
    REdge* last = edges;
    while (last->next)
        last = last->next;
    last->next = list;
    list = edges;
}

void freeColorList(RColor*& list)
{
    for (RColor* c = list; c;) {
        RColor* next = c->next;
        RColor::releaseCache(*c);
        c->next = nullptr;
        delete c;
        c = next;
    }
    list = nullptr;
}

bool buildShapeEdges(ShapeParser& p, const ShapeEdgeRequest& r, REdge*& edges)
{
    edges = nullptr;
    const bool scale9 = p.scale9 != nullptr;
    Builders b(r, scale9);
    MATRIX inverse;
    const bool hasInverse = scale9 && boundsInverse(p, b, inverse);
    if (!r.styleTables) {
        p.outlineOnly = true;
        p.readIndexWidths();
    } else {
        if (!p.readStyles())
            return false;
        adjustStyles(p, r, false);
    }
    auto fillOf = [&](int32_t index) -> RColor* {
        if (index <= 0)
            return nullptr;
        return r.styleTables ? p.fillStyle(index) : r.glyphColor;
    };
    QuadCurve q, q9;
    for (;;) {
        const int record = p.nextRecord(q, scale9 ? &q9 : nullptr);
        if (record == ShapeParser::kEndRecord)
            break;
        if (record == 0) {
            b.addEdge(q, q9);
            continue;
        }
        if ((record & kNewStylesBit) && r.styleTables)
            adjustStyles(p, r, true);
        RColor* fill0 = fillOf(p.fill0);
        RColor* fill1 = fillOf(p.fill1);
        const uint8_t single = p.fillRuleFlag ? REdge::kRuleNonZero : REdge::kRuleEvenOdd;
        if (fill0 && fill1)
            b.setFills(fill0, fill1, REdge::kRuleTwoColour);
        else
            b.setFills(fill0 ? fill0 : fill1, nullptr, single);
        b.fillActive = fill0 || fill1;
        if (record & (kMoveBit | kLineBit | kNewStylesBit))
            b.restroke(p, r.styleTables && !r.hitTestOnly && !r.mask);
    }
    b.endStroke();
    if (scale9 && r.styleTables)
        refitFills(p, p.finishColors, hasInverse ? &inverse : nullptr);
    p.stream().rewindBufferedBytes();
    edges = b.takeEdges();
    return !p.failed();
}

bool buildMorphEdges(MorphShapeReader& reader, const ShapeEdgeRequest& r, REdge*& edges)
{
    edges = nullptr;
    ShapeParser& p = reader.styles();
    const bool scale9 = p.scale9 != nullptr;
    Builders b(r, scale9);
    MATRIX inverse;
    const bool hasInverse = scale9 && boundsInverse(p, b, inverse);
    if (!reader.readStyles())
        return false;
    adjustStyles(p, r, false);
    QuadCurve q, q9;
    for (;;) {
        const int record = reader.nextRecord(q, scale9 ? &q9 : nullptr);
        if (record == ShapeParser::kEndRecord)
            break;
        if (record == 0) {
            b.addEdge(q, q9);
            continue;
        }
        if (record & kNewStylesBit)
            adjustStyles(p, r, true);
        RColor* fill0 = p.fill0 > 0 ? p.fillStyle(p.fill0) : nullptr;
        RColor* fill1 = p.fill1 > 0 && p.fill1 != p.fill0 ? p.fillStyle(p.fill1) : nullptr;
        if (fill1)
            b.setFills(fill0 ? fill0 : fill1, fill0 ? fill1 : nullptr, fill0 ? REdge::kRuleTwoColour : REdge::kRuleEvenOdd);
        else
            b.setFills(fill0, nullptr, REdge::kRuleEvenOdd);
        b.fillActive = fill0 || fill1;
        if (record & (kMoveBit | kLineBit | kNewStylesBit))
            b.restroke(p, p.lineStyle(p.line).width > 0 && !r.hitTestOnly && !r.mask);
    }
    b.endStroke();
    if (scale9)
        refitFills(p, p.finishColors, hasInverse ? &inverse : nullptr);
    edges = b.takeEdges();
    return !reader.failed();
}

} // namespace coreplayer
