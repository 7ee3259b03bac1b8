// Shapes and edges of the raster context: bucketing, layer orders, the
// built-in background, clear and rectangle shapes, and hit testing.

#include "render/raster/context/RasterContext.h"

#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>

namespace render {

namespace {

// Turns shapes into work for the raster context: edges are filed into buckets by their first row
// inside the clip, and colours get a paint order from a layer counter that moves on once a shape
// is taken. Rectangles, the background and clear areas are built as pairs of vertical edges and go
// through the same addShape path as other shapes. Hit testing stays apart from this: it walks a
// caller's edge list and uses a counter in each colour, without touching buckets or layers.
void forgetEdgeColours(REdge& e)
{
    RColor::forgetWorkerCopies(*e.color1);
    if (e.color2)
        RColor::forgetWorkerCopies(*e.color2);
}

// An empty list counts as transparent, so addShape checks for a list first; otherwise edges that
// arrive without one would be refused. A colour of another kind makes the shape visible whatever
// its alpha.
bool allTransparentSolids(const RColor* colors)
{
    for (const RColor* c = colors; c; c = c->next)
        if (c->kind != ColorKind::Solid || c->color.alpha != 0)
            return false;
    return true;
}

// A vertical rule-2 edge from (x, y0) down to (x, y1).
void setVertical(REdge& e, int32_t x, int32_t y0, int32_t y1, RColor* colour, int8_t direction)
{
    e = REdge {};
    e.anchor1 = { x, y0 };
    e.anchor2 = { x, y1 };
    // The control sits at the middle of the edge, e.g. y 15 for rows 10 to 20, so the three points
    // also describe a straight curve.
    e.control = { x, (y0 + y1) >> 1 };
    e.isLine = 1;
    e.rule = REdge::kRuleNonZero;
    e.direction = direction;
    e.color1 = colour;
}

} // namespace

// Files edges through bucketNext, leaving the shape's own next chain intact. An edge must not be
// filed twice into the same buckets: if it were still the head of its row, it would link to itself
// and the list would never end.
void RasterContext::addEdges(REdge* edges, bool forgetCopies)
{
    if (!edges || displayInterface || !m_edges.buckets)
        return;
    for (REdge* e = edges; e; e = e->next) {
        if (!e->color1) {
            // The shape is malformed: its content stops here and the
            // pending flags keep their values.
            if (m_target.host)
                m_target.host->abortContent();
            return;
        }
        // Done before the clip test, so edges outside the clip refresh their colours too.
        if (forgetCopies)
            forgetEdgeColours(*e);
        // The bottom row is exclusive but a top equal to ymax is kept. With a clip of 0 to 100, an
        // edge from -10 to 0 is dropped and one starting at 100 goes into row 100, so the buckets
        // need ymax - ymin + 1 heads.
        if (e->top() > m_target.clip.ymax || e->bottom() <= m_target.clip.ymin)
            continue;
        m_edges.pendingTop = std::min(m_edges.pendingTop, e->top());
        m_edges.pendingBottom = std::max(m_edges.pendingBottom, e->bottom());
        // A curve stays within the hull of its three points, so taking the control as well gives x
        // bounds that surely hold it.
        for (const SPOINT* p : { &e->anchor1, &e->control, &e->anchor2 }) {
            m_edges.pendingLeft = std::min(m_edges.pendingLeft, p->x);
            m_edges.pendingRight = std::max(m_edges.pendingRight, p->x);
        }
        // Edges that start above the clip share the first row: with ymin 20, a top of 5 gives row
        // 0 and a top of 26 gives row 6.
        int32_t row = std::max(0, e->top() - m_target.clip.ymin);
        e->bucketNext = m_edges.buckets[row];
        m_edges.buckets[row] = e;
    }
    m_edges.hasPendingEdges = true;
    m_edges.paintSkip = false;
}

// Returns 1 when the shape has taken a layer number and 0 when it was refused, in which case the
// counter, the colours and the stack are unchanged.
int RasterContext::addShape(REdge* edges, RColor* colors, uintptr_t clipValue, FilterList* layerStack)
{
    // A display-interface target takes nothing.
    if (displayInterface)
        return 0;
    // Nothing visible.
    if (colors && allTransparentSolids(colors))
        return 0;
    // Bucket; edges of a shape without a colour list refresh their colours.
    addEdges(edges, colors == nullptr);
    // An empty stack is treated as none, because the code below indexes its top level with count -
    // 1.
    if (layerStack && layerStack->count == 0)
        layerStack = nullptr;
    // The shape number in the stack's slot at its current depth.
    uint16_t shape = uint16_t(uint32_t(m_edges.layerCounter) >> 16);
    if (layerStack)
        layerStack->layerIds[layerStack->count - 1] = shape;
    // Layer orders and clip values.
    for (RColor* c = colors; c; c = c->next) {
        // The shape number fills the high half and the colour keeps its low 16 bits: counter
        // 0x00050000 with order 0x00020003 gives 0x00050003.
        c->layerOrder = m_edges.layerCounter | (c->layerOrder & 0xffff);
        c->clipValue = clipValue;
        c->insertionHint = nullptr;
        if (c->kind == ColorKind::SubpixelGlyphs)
            m_settings.layeredColorsPresent = true;
        if (c->kind == ColorKind::SubpixelGlyphs || c->kind == ColorKind::GreyGlyphs) {
            auto* run = static_cast<GlyphImageRun*>(c->kindData);
            if (!run->sorted)
                run->sortForPainting();
        }
        // Done even when no new stack follows, so a colour used again does not keep the stack of
        // its earlier shape.
        RColor::releaseLayerStack(*c);
    }
    // Each colour paints through its own copy of the stack; a group's
    //    later shapes number their own (normal) level on top of it.
    if (layerStack) {
        m_settings.layeredColorsPresent = true;
        // This changes the caller's stack. If shape 5 opens a group at level 0, both level 0 and
        // the pushed level 1 hold 5; shape 6 then overwrites level 1 only, and the group keeps its
        // number.
        if (layerStack->count <= FilterList::kMaxLevels - 1 && layerStack->modes[layerStack->count - 1] != kBlendNormal
            && layerStack->push(kBlendNormal, nullptr))
            layerStack->layerIds[layerStack->count - 1] = shape;
        for (RColor* c = colors; c; c = c->next) {
            // A copy is needed because the next shape or nextLayer writes new numbers into the
            // caller's stack.
            c->layerStack = new FilterList;
            FilterList::copy(*c->layerStack, *layerStack);
            c->seeThrough = 1;
            if (c->kind != ColorKind::ClipMask)
                RColor::useLayeredProcedures(*c);
        }
    }
    // Fresh per-worker copies, the mask's too.
    for (RColor* c = colors; c; c = c->next)
        RColor::forgetWorkerCopies(*c);
    // The next shape number.
    m_edges.layerCounter += kLayerStep;
    return 1;
}

// Uses up a shape number without adding edges or colours, so later shapes are ordered above it.
void RasterContext::nextLayer(FilterList* layerStack)
{
    if (layerStack && layerStack->count > 0)
        layerStack->layerIds[layerStack->count - 1] = uint16_t(uint32_t(m_edges.layerCounter) >> 16);
    m_edges.layerCounter += kLayerStep;
}

void RasterContext::addRectangles(const RasterRectangle* rects, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const SRECT& r = rects[i].pixels;
        if (r.isEmpty())
            continue;
        auto colour = std::make_unique<RColor>();
        RColor::setupSolid(*colour, nullptr, 0, 0, 0, 255);
        RColor::buildCache(*colour, this);
        // Both edges are held by reference and later by the buckets, so the container must not
        // move its elements as it grows.
        REdge& left = m_edges.rectangleEdges.emplace_back();
        REdge& right = m_edges.rectangleEdges.emplace_back();
        // Pixels become sub-samples here: xmin 10 at antialias 4 gives x 40.
        const int32_t size = m_settings.antialias;
        setVertical(left, r.xmin * size, r.ymin * size, r.ymax * size, colour.get(), 1);
        setVertical(right, r.xmax * size, r.ymin * size, r.ymax * size, colour.get(), -1);
        left.next = &right;
        RColor* c = colour.get();
        // The context keeps the colour alive, since the edges hold only a plain pointer to it.
        m_edges.rectangleColors.push_back(std::move(colour));
        addShape(&left, c, 0, nullptr);
    }
}

void RasterContext::setBackground(uint32_t colour, bool clear, const SRECT* rects, int32_t n)
{
    m_settings.blendWithTarget = false;
    m_edges.background.layerOrder = 0;
    auto apply = [&](RColor& c) {
        RColor::releaseCache(c);
        if (clear) {
            RColor::setKind(c, ColorKind::Clear);
        } else {
            if (c.kind == ColorKind::Clear)
                RColor::setKind(c, c.savedKind);
            RColor::setKind(c, ColorKind::Solid);
            c.color = RPixel::fromWord(colour);
            c.seeThrough = c.color.alpha == 255 ? 0 : 1;
        }
        RColor::buildCache(c, this);
    };
    apply(m_edges.background);
    // The copies are updated here because addShape drops them only for shapes it takes; a fully
    // transparent background is refused before that point.
    if (m_edges.background.workerCopies)
        for (int32_t i = 0; i < rasterWorkerCount(); ++i)
            if (RColor* copy = m_edges.background.workerCopies[i])
                apply(*copy);
    // An empty clip gives both edges zero height instead of using its bounds as rows.
    int32_t top = m_target.clip.isEmpty() ? 0 : m_target.clip.ymin;
    int32_t bottom = m_target.clip.isEmpty() ? 0 : m_target.clip.ymax;
    m_edges.backgroundEdges[0].anchor1 = { m_target.clip.xmin, top };
    m_edges.backgroundEdges[0].anchor2 = { m_target.clip.xmin, bottom };
    m_edges.backgroundEdges[0].control = { m_target.clip.xmin, (top + bottom) >> 1 };
    m_edges.backgroundEdges[1].anchor1 = { m_target.clip.xmax, top };
    m_edges.backgroundEdges[1].anchor2 = { m_target.clip.xmax, bottom };
    m_edges.backgroundEdges[1].control = { m_target.clip.xmax, (top + bottom) >> 1 };
    addShape(&m_edges.backgroundEdges[0], &m_edges.background, 0, nullptr);
    // A clear background already covers the whole clip, so the rectangles are ignored then.
    if (!clear)
        addClearRects(rects, n);
}

// All rectangles form one shape on one layer. Under the non-zero rule an overlap of two sums to 2
// and still counts as inside, where even-odd would leave a hole.
int RasterContext::addClearRects(const SRECT* rects, int32_t n)
{
    if (!m_edges.clearColor) {
        m_edges.clearColor = std::make_unique<RColor>();
        RColor::setKind(*m_edges.clearColor, ColorKind::Clear);
    }
    RColor::buildCache(*m_edges.clearColor, this);
    REdge* first = nullptr;
    REdge* last = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (rects[i].isEmpty())
            continue;
        SRECT r = rects[i];
        SRECT::scale(r, m_settings.antialias);
        REdge& left = m_edges.clearEdges.emplace_back();
        REdge& right = m_edges.clearEdges.emplace_back();
        setVertical(left, r.xmin, r.ymin, r.ymax, m_edges.clearColor.get(), 1);
        setVertical(right, r.xmax, r.ymin, r.ymax, m_edges.clearColor.get(), -1);
        left.next = &right;
        if (last)
            last->next = &left;
        else
            first = &left;
        last = &right;
    }
    // Without this return, addShape would use up a layer for a shape with no edges.
    if (!first)
        return 0;
    return addShape(first, m_edges.clearColor.get(), 0, nullptr);
}

void RasterContext::releaseBackgroundCaches()
{
    RColor::releaseCache(m_edges.background);
    if (m_edges.clearColor)
        RColor::releaseCache(*m_edges.clearColor);
}

// Expects inState to be zero on entry and leaves it zero for the colours listed, so the list must
// hold the colours the edges refer to.
bool RasterContext::hitTestEdges(REdge* edges, RColor* colors, const SPOINT& point)
{
    bool hit = false;
    for (REdge* e = edges; e; e = e->next) {
        // Rows are half-open: where one edge ends and the next begins at y 20, only the second
        // counts, so the shared point is not counted twice.
        if (!(e->top() <= point.y && point.y < e->bottom()) || !e->color1)
            continue;
        if (QuadCurve::crossings(e->curve(), point) == 0)
            continue;
        hit = true;
        switch (e->rule) {
        case REdge::kRuleNonZero:
            // For a rectangle's +1 and -1 edges, crossing just one leaves a non-zero sum, and
            // crossing both returns it to 0.
            e->color1->inState = int8_t(e->color1->inState + e->direction);
            break;
        case REdge::kRuleEvenOdd:
            e->color1->inState ^= 1;
            break;
        // The edge divides two fills, so crossing it leaves one and enters the other.
        default:
            e->color1->inState ^= 1;
            if (e->color2)
                e->color2->inState ^= 1;
            break;
        }
    }
    if (!hit)
        return false;
    bool inside = false;
    // The loop runs to the end even after a hit, because each state must be reset for the next
    // test.
    for (RColor* c = colors; c; c = c->next) {
        inside = inside || c->inState != 0;
        c->inState = 0;
    }
    return inside;
}

// Compares addresses, not coordinates, so an equal edge elsewhere does not match. A top equal to
// ymax is accepted because addEdges files such edges as well.
bool RasterContext::isBucketed(const REdge& edge) const
{
    const SRECT& clip = m_target.clip;
    if (clip.isEmpty() || !m_edges.buckets || edge.top() < clip.ymin || edge.top() > clip.ymax)
        return false;
    for (const REdge* e = m_edges.buckets[edge.top() - clip.ymin]; e; e = e->bucketNext)
        if (e == &edge)
            return true;
    return false;
}

} // namespace render
