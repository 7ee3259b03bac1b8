/*
 * Walks the records of a shape or morph shape and turns them into one list of raster edges. Style
 * changes choose the fill colours and open or close a stroke, edge records feed the fill and
 * stroke builders, and after the end record the builders' lists are joined for the caller. Under a
 * scale-nine mapper each curve is taken twice, as read and as mapped, and bitmap and gradient
 * fills are then fitted from the first bounds to the second. Mask and hit-test requests work by
 * changing the style tables, so they are applied again after each new table.
 */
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

// The bits of a style-change record that end the open stroke. A record with none of them changes
// the fills only, and the stroke runs on.
constexpr int kMoveBit = 0x01;
constexpr int kLineBit = 0x08;
constexpr int kNewStylesBit = 0x10;

// The fill and stroke builders of one walk: pair A takes the records as
// read, pair B (scale-nine only) the mapped records.
struct Builders {
    // Both pairs are constructed either way, but without a mapper pair B receives no curves and
    // the builders keep their default mode.
    Builders(const ShapeEdgeRequest& r, bool scale9)
        : fillA(*r.pool, r.host, r.display)
        , fillB(*r.pool, r.host, r.display)
        , strokeA(*r.pool, r.host, r.display, 0, render::LineStyle::kDefaultMiterLimit)
        , strokeB(*r.pool, r.host, r.display, 0, render::LineStyle::kDefaultMiterLimit)
        , mapped(scale9)
    {
        if (scale9) {
            fillA.mode = strokeA.mode = render::EdgeBuilder::kRecordPass;
            fillB.mode = strokeB.mode = render::EdgeBuilder::kMappedPass;
        }
    }

    void setInverse(const render::MATRIX& inverse)
    {
        // The casts give the list one element type, since the strokers and the fill builders are
        // of different classes.
        for (render::EdgeBuilder* b : { static_cast<render::EdgeBuilder*>(&fillA), static_cast<render::EdgeBuilder*>(&fillB),
                 static_cast<render::EdgeBuilder*>(&strokeA), static_cast<render::EdgeBuilder*>(&strokeB) })
            b->setBoundsInverse(inverse);
    }
    // The strokers are left out: they get their colour from the line style in beginStroke.
    void setFills(render::RColor* left, render::RColor* right, uint8_t rule)
    {
        for (render::EdgeBuilder* b : { &fillA, &fillB }) {
            b->leftColor = left;
            b->rightColor = right;
            b->fillRule = rule;
        }
    }
    void addFill(const render::QuadCurve& q, const render::QuadCurve& q9)
    {
        fillA.addCurve(q);
        if (mapped)
            fillB.addCurve(q9);
    }
    void beginStroke(const ShapeLineStyle& style)
    {
        // Both strokers are opened and closed together, so one 'stroking' flag can stand for the
        // pair.
        for (render::Stroker* s : { &strokeA, &strokeB }) {
            s->flags = style.flags;
            s->miterLimit = style.miterLimit;
            s->beginStroke(style.width, style.color);
        }
        stroking = true;
    }
    void addStroke(const render::QuadCurve& q, const render::QuadCurve& q9)
    {
        strokeA.addSegment(q);
        if (mapped)
            strokeB.addSegment(q9);
    }
    // An edge record: to the fill builders while a fill is active, to the
    // strokers while a stroke is open.
    void addEdge(const render::QuadCurve& q, const render::QuadCurve& q9)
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
        // Fetched before the index is tested, so lineStyle is also called with 0, which stands for
        // no line. A style whose colour was cleared, as for hit testing, opens no stroke.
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
    render::REdge* takeEdges()
    {
        render::REdge* all = nullptr;
        for (render::EdgeBuilder* b : { static_cast<render::EdgeBuilder*>(&fillA), static_cast<render::EdgeBuilder*>(&fillB),
                 static_cast<render::EdgeBuilder*>(&strokeA), static_cast<render::EdgeBuilder*>(&strokeB) }) {
            // The returned list takes the edges over and the builder lets go of them. Each list
            // goes in front of the earlier ones, so stroke edges end up ahead of fill edges.
            prependEdges(b->edges(), all);
            b->clearEdges();
        }
        return all;
    }
    // A rule met by a single builder holds for the joined list, because its edges can later be
    // moved only together.
    uint8_t positionRules() const { return fillA.positionRules | fillB.positionRules | strokeA.positionRules | strokeB.positionRules; }

    render::EdgeBuilder fillA, fillB;
    render::Stroker strokeA, strokeB;
    bool mapped;
    bool fillActive = false;
    bool stroking = false;
};

// Strokes off (hit testing) and the mask fill, again after each new style table.
void adjustStyles(ShapeParser& p, const ShapeEdgeRequest& r, bool created)
{
    // 'created' means a new table has replaced the first one. The mask source exists by then and
    // has to be found again, hence the inverted flag. Lines need no separate step here, as
    // buildMaskFill clears them too.
    if (r.mask) {
        buildMaskFill(p, !created);
        return;
    }
    if (r.hitTestOnly) {
        // Style indices start at 1; 0 means no style.
        for (int32_t i = 1; i <= p.lineCount(); ++i)
            p.clearLineColor(i);
    }
}

// Under a matrix that is not a plain positive scale, bounds are collected
// in the shape's own space: every builder maps back through the inverse.
bool boundsInverse(const ShapeParser& p, Builders& b, render::MATRIX& inverse)
{
    // With a matrix that cannot be inverted the builders get no inverse, and refitFills then uses
    // the plain fit between the two bounds.
    if (render::MATRIX::isPositiveScaleOnly(p.matrix()) || !render::MATRIX::invert(p.matrix(), inverse, true))
        return false;
    render::MATRIX::toFloat(inverse);
    b.setInverse(inverse);
    return true;
}

// Both passes must have left an area: a fill that no edge used has no rectangle to fit from or to.
bool boundsValid(const render::RColor& c)
{
    return c.bounds && !c.bounds[0].isEmpty() && !c.bounds[1].isEmpty();
}

// After a scale-nine walk: bitmap and gradient fills map their unmapped
// bounds onto their mapped bounds; every source gets its cache.
void refitFills(ShapeParser& p, bool buildCaches, const render::MATRIX* inverse)
{
    const bool floatForm = p.matrix().isFloat();
    for (render::RColor* c = *p.colorList; c; c = c->next) {
        if ((c->kind == render::ColorKind::Bitmap || c->kind == render::ColorKind::Gradient) && boundsValid(*c)) {
            render::MATRIX fit, extra;
            // If the unmapped bounds run from 0 to 100 and the mapped ones from 0 to 300 across,
            // the fit scales by 3 in x.
            render::MATRIX::rectToRect(c->bounds[0], c->bounds[1], fit, floatForm);
            if (inverse) {
                // Bounds in the shape's own space: back, refit, forward.
                render::MATRIX back = *inverse, forward = p.matrix(), step;
                // The fit holds in the shape's own space while the fill is placed by the full
                // matrix, so the steps must apply in this order: inverse, fit, then the matrix
                // again.
                render::MATRIX::concat(back, fit, step);
                render::MATRIX::concat(step, forward, extra);
            } else {
                extra = fit;
            }
            p.setupColor(*c, buildCaches, &extra, 1);
        } else if (buildCaches && p.rasterContext && c->kind != render::ColorKind::ClipMask) {
            render::RColor::buildCache(*c, p.rasterContext);
        }
    }
}

} // namespace

render::RColor* newMaskColor(render::RasterContext* context, render::RColor*& list)
{
    // Memory from the global operator new, with the object constructed in it, can later be
    // released by the plain delete in freeColorList.
    void* memory = ::operator new(sizeof(render::RColor));
    std::memset(memory, 0, sizeof(render::RColor));
    render::RColor* c = new (memory) render::RColor();
    render::RColor::setKind(*c, render::ColorKind::ClipMask);
    c->layerOrder = 1;
    c->context = context;
    c->next = list;
    list = c;
    // Without a target store the source stays without a cache.
    if (context && context->target().store)
        render::RColor::buildCache(*c, context);
    return c;
}

void buildMaskFill(ShapeParser& p, bool create)
{
    render::RColor* mask = create ? newMaskColor(p.rasterContext, *p.colorList) : nullptr;
    // A later style table must reuse the first source; creating another would split one mask over
    // two colour sources. The search stops at the first match.
    if (!mask) {
        // The mask source made by the first call is the list's clip-kind source.
        for (render::RColor* c = *p.colorList; c && !mask; c = c->next)
            mask = c->kind == render::ColorKind::ClipMask ? c : nullptr;
    }
    // Fills of whatever kind share the one source, so the shape's colours do not matter to the
    // mask. The lines are cleared below and add nothing to it.
    for (int32_t i = 1; i <= p.fillCount(); ++i)
        p.setFillStyle(i, mask);
    for (int32_t i = 1; i <= p.lineCount(); ++i)
        p.clearLineColor(i);
}

// Walks to the end of the added edges, so the cost depends on their number and not on the length
// of 'list'. An empty addition leaves 'list' unchanged.
void prependEdges(render::REdge* edges, render::REdge*& list)
{
    if (!edges)
        return;
    render::REdge* last = edges;
    while (last->next)
        last = last->next;
    last->next = list;
    list = edges;
}

void freeColorList(render::RColor*& list)
{
    for (render::RColor* c = list; c;) {
        // Read before the source is deleted. The caller's pointer is cleared at the end, so a
        // second call finds nothing to free.
        render::RColor* next = c->next;
        render::RColor::releaseCache(*c);
        c->next = nullptr;
        delete c;
        c = next;
    }
    list = nullptr;
}

bool buildShapeEdges(ShapeParser& p, const ShapeEdgeRequest& r, render::REdge*& edges)
{
    edges = nullptr;
    const bool scale9 = p.scale9 != nullptr;
    Builders b(r, scale9);
    render::MATRIX inverse;
    // Set before any curve is added, because the builders collect the bounds while they take the
    // curves.
    const bool hasInverse = scale9 && boundsInverse(p, b, inverse);
    // Without style tables only the index widths are read, each fill index above 0 gives the
    // request's glyph colour, and no stroke is opened.
    if (!r.styleTables) {
        p.outlineOnly = true;
        p.readIndexWidths();
    } else {
        // On this path 'edges' stays null and the request's positionRules are not written.
        if (!p.readStyles())
            return false;
        adjustStyles(p, r, false);
    }
    auto fillOf = [&](int32_t index) -> render::RColor* {
        if (index <= 0)
            return nullptr;
        return r.styleTables ? p.fillStyle(index) : r.glyphColor;
    };
    render::QuadCurve q, q9;
    for (;;) {
        const int record = p.nextRecord(q, scale9 ? &q9 : nullptr);
        if (record == ShapeParser::kEndRecord)
            break;
        if (record == 0) {
            b.addEdge(q, q9);
            continue;
        }
        // Must come before the fills are looked up, or this record's edges would take the new
        // table's own colours instead of the mask.
        if ((record & kNewStylesBit) && r.styleTables)
            adjustStyles(p, r, true);
        render::RColor* fill0 = fillOf(p.fill0);
        render::RColor* fill1 = fillOf(p.fill1);
        const uint8_t single = p.fillRuleFlag ? render::REdge::kRuleNonZero : render::REdge::kRuleEvenOdd;
        // A single fill goes to the left slot whichever side it came from: fill0 = 0 and fill1 = 2
        // give style 2 on the left, nothing on the right, and the shape's own fill rule. Two fills
        // always use the two-colour rule.
        if (fill0 && fill1)
            b.setFills(fill0, fill1, render::REdge::kRuleTwoColour);
        else
            b.setFills(fill0 ? fill0 : fill1, nullptr, single);
        // With no fill on either side the following edges reach only the strokers.
        b.fillActive = fill0 || fill1;
        if (record & (kMoveBit | kLineBit | kNewStylesBit))
            b.restroke(p, r.styleTables && !r.hitTestOnly && !r.mask);
    }
    // The last stroke has no later record to close it, and it must be closed before the bounds are
    // read and the edges taken.
    b.endStroke();
    if (scale9 && r.styleTables)
        refitFills(p, p.finishColors, hasInverse ? &inverse : nullptr);
    p.stream().rewindBufferedBytes();
    edges = b.takeEdges();
    if (r.positionRules)
        *r.positionRules = b.positionRules();
    // A failure during the walk still hands over the edges built so far, so the caller has to deal
    // with 'edges' on false as well.
    return !p.failed();
}

// Follows the same course as buildShapeEdges, with the records coming from the morph reader and
// the styles from its parser. Style tables are read whatever the request's styleTables says, and
// single fills use the even-odd rule.
bool buildMorphEdges(MorphShapeReader& reader, const ShapeEdgeRequest& r, render::REdge*& edges)
{
    edges = nullptr;
    ShapeParser& p = reader.styles();
    const bool scale9 = p.scale9 != nullptr;
    Builders b(r, scale9);
    render::MATRIX inverse;
    const bool hasInverse = scale9 && boundsInverse(p, b, inverse);
    if (!reader.readStyles())
        return false;
    adjustStyles(p, r, false);
    render::QuadCurve q, q9;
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
        render::RColor* fill0 = p.fill0 > 0 ? p.fillStyle(p.fill0) : nullptr;
        // The same index on both sides counts as one fill. Indices 2 and 2 give style 2 alone
        // under even-odd, 1 and 3 give a two-colour edge, and 0 and 3 put style 3 on the left.
        render::RColor* fill1 = p.fill1 > 0 && p.fill1 != p.fill0 ? p.fillStyle(p.fill1) : nullptr;
        if (fill1)
            b.setFills(fill0 ? fill0 : fill1, fill0 ? fill1 : nullptr, fill0 ? render::REdge::kRuleTwoColour : render::REdge::kRuleEvenOdd);
        else
            b.setFills(fill0, nullptr, render::REdge::kRuleEvenOdd);
        b.fillActive = fill0 || fill1;
        // A line whose width is 0 at this ratio opens no stroke; buildShapeEdges makes no such
        // test.
        if (record & (kMoveBit | kLineBit | kNewStylesBit))
            b.restroke(p, p.lineStyle(p.line).width > 0 && !r.hitTestOnly && !r.mask);
    }
    b.endStroke();
    if (scale9)
        refitFills(p, p.finishColors, hasInverse ? &inverse : nullptr);
    edges = b.takeEdges();
    if (r.positionRules)
        *r.positionRules = b.positionRules();
    return !reader.failed();
}

} // namespace coreplayer
