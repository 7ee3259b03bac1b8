// The change calculation: one walk over the tree before a render that
// frees the caches of what changed, invalidates the areas it covered and
// will cover, and clears the change bits. Unchanged subtrees are skipped at
// their top, and a cached surface that reports no change ends the walk
// below its node.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/DisplayList.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/CachedSurface.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/filters/FilterEffect.h"

#include <algorithm>
#include <optional>

namespace coreplayer {

namespace {

// Bits a node hands its children besides its own rebuild bits.
constexpr uint32_t kInheritedOwnBits = SObject::kChanged | SObject::kChangedAlso | SObject::kBitmapChanged
    | SObject::kForceRecalc | SObject::kAreaChanged;
constexpr uint32_t kInsideMask = 0x4000000;
constexpr uint32_t kInsideInvisible = 0x20000;

void invalidate(RenderSurface* surface, const SubsampleRect& area)
{
    if (surface && !area.isEmpty())
        surface->invalidateRect(area, RenderSurface::kGrowMode);
}

SubsampleRect intersection(const SubsampleRect& a, const SubsampleRect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return SubsampleRect::empty();
    render::SRECT r { std::max(a.r.xmin, b.r.xmin), std::min(a.r.xmax, b.r.xmax), std::max(a.r.ymin, b.r.ymin),
        std::min(a.r.ymax, b.r.ymax) };
    if (r.xmin > r.xmax || r.ymin > r.ymax)
        return SubsampleRect::empty();
    return SubsampleRect(r);
}

// The list's drawn-bounds clip narrowed to a node's scroll window (under
// its content matrix) while the node's subtree is walked.
class ScrollClipScope {
public:
    ScrollClipScope(DisplayList* list, const SObject& node, const render::MATRIX& content)
    {
        render::SRECT window;
        if (!list || !node.scrollWindow(window))
            return;
        render::SRECT device;
        render::MATRIX::transformRect(content, window, device);
        m_list = list;
        m_saved = list->drawnBoundsClip();
        const SubsampleRect area(device);
        list->setDrawnBoundsClip(m_saved ? intersection(area, *m_saved) : area);
    }
    ~ScrollClipScope()
    {
        if (m_list)
            m_list->setDrawnBoundsClip(m_saved);
    }
    ScrollClipScope(const ScrollClipScope&) = delete;
    ScrollClipScope& operator=(const ScrollClipScope&) = delete;

private:
    DisplayList* m_list = nullptr;
    std::optional<SubsampleRect> m_saved;
};


// The sub-samples a redraw changed: its area under the node's matrix, two
// pixels more for the anti-aliasing's reach, across the
// node's whole width when a gradient is drawn, within where the node was
// and is.
SubsampleRect redrawnArea(const DrawingList::Change& change, const render::MATRIX& matrix, const SubsampleRect& before,
    const SubsampleRect& after, int32_t aa)
{
    if (change.area.isEmpty())
        return SubsampleRect::empty();
    render::SRECT area;
    render::MATRIX::transformRect(matrix, change.area, area);
    render::SRECT::inflate(area, 2 * aa);
    render::SRECT both;
    render::SRECT::unionRect(both, before.r, after.r);
    if (change.wholeRows) {
        area.xmin = both.xmin;
        area.xmax = both.xmax;
    }
    return intersection(SubsampleRect(area), SubsampleRect(both));
}

}

// Where a 2-D node with filters draws: its bounds out to whole pixels of
// 'aa' sub-samples (the surface's pixels; two pixels more under a
// cacheAsBitmapMatrix record, less than one more at the right and bottom
// for old content), grown by each filter's margins.
render::SRECT SObject::filteredArea(render::SRECT r, int32_t aa) const
{
    const RenderSurface* own = m_aux->cacheSurface;
    if (!own || !(own->options() & RenderSurface::kFiltersOption) || own->filters().count() == 0 || r.isEmpty()
        || aa < 1)
        return r;
    if (m_aux->cacheAsBitmap) {
        render::SRECT::inflate(r, 2 * aa);
    } else {
        auto down = [aa](int32_t v) { return v >= 0 ? v / aa * aa : -((-(v + 1)) / aa + 1) * aa; };
        r.xmin = down(r.xmin);
        r.ymin = down(r.ymin);
        r.xmax = down(r.xmax + aa - 1) + aa - 1;
        r.ymax = down(r.ymax + aa - 1) + aa - 1;
    }
    for (render::FilterEffect* e = own->filters().head(); e; e = e->nextInList()) {
        render::SRECT out;
        e->computeBounds(r, r, out, aa, render::FilterScale());
        r = out;
    }
    return r;
}

SubsampleRect SObject::reachOnSurface(const SubsampleRect& area) const
{
    if (area.isEmpty() || !m_surface)
        return area;
    render::SRECT r = area.r;
    const int32_t aa = m_surface->antialiasFactor();
    for (const SObject* a = m_parent; a && a->m_surface == m_surface; a = a->m_parent)
        if (a->m_aux->cacheSurface && !a->is3D())
            r = a->filteredArea(r, aa);
    return SubsampleRect(r);
}

RenderSurface* SObject::childSurface() const
{
    if (RenderSurface* own = m_aux->cacheSurface; own && m_aux->clipDepth == 0) {
        if (CachedSurface* cached = own->cached(); cached && cached->uses3D() && cached->is3DLayer())
            return own;
    }
    return m_surface;
}

void SObject::calcRender(const TransformState& parent, uint32_t inherited)
{
    // An unchanged subtree with nothing inherited is skipped.
    if (inherited == 0 && !(m_flags & kChangeBits))
        return;
    // A surface that keeps pixels repaints when anything below changed.
    if (RenderSurface* own = m_aux->cacheSurface) {
        own->setRepaint(true);
        m_flags |= kRegionModified;
    }
    // The node's state: matrix, and the drawn-bounds clip of its scroll rectangle.
    TransformState state = parent;
    render::MATRIX own = contentMatrix();
    render::MATRIX::concat(own, state.matrix, state.matrix);
    DisplayList* list = getDisplayList();
    const std::optional<SubsampleRect> savedClip = list ? list->drawnBoundsClip() : std::nullopt;
    // What the node and its children draw shows only inside its scroll rectangle.
    ScrollClipScope scrollClip(list, *this, state.matrix);
    const bool visible = (m_flags & kVisible) != 0;
    // A node with its own 3D surface works out its changes there.
    CachedSurface* cached = nullptr;
    if (m_player && displayTreeOf(*m_player).hasCachedSurfaceContent) {
        state.colorTransform = concatColorTransforms(m_aux->colorTransform, parent.colorTransform);
        RenderSurface* surface = m_aux->cacheSurface;
        CachedSurface* candidate = surface && m_aux->clipDepth == 0 ? surface->cached() : nullptr;
        if (candidate && candidate->uses3D()) {
            cached = candidate;
        } else if (candidate && candidate->used3DBefore()) {
            invalidate(m_surface, reachOnSurface(surface->lastDrawnArea()));
            candidate->emptyPendingArea();
            candidate->releaseStores();
            inherited |= kChanged;
        }
    }
    bool surfaceHandles = false;
    if (cached) {
        if (m_parent)
            setSurface(m_parent->childSurface());
        if (cached->calcChanges(this, state.matrix, visible)) {
            surfaceHandles = true;
        } else {
            m_flags &= ~(kChanged | kChangedAlso | kBitmapChanged);
            if ((inherited & kAreaChanged) || ((m_flags & kAreaChanged) && visible))
                invalidate(m_surface, reachOnSurface(m_aux->cacheSurface->lastDrawnArea()));
            if (!cached->pending() && !(m_flags & kChildChanged) && !(inherited & kForceRecalc)) {
                m_flags &= ~kAreaChanged;
                return;
            }
        }
        if (list) {
            if (cached->is3DLayer()) {
                list->setDrawnBoundsClip(std::nullopt);
            } else if (SubsampleRect clip = cached->projectionClip(); !clip.isEmpty()) {
                const std::optional<SubsampleRect>& current = list->drawnBoundsClip();
                list->setDrawnBoundsClip(current ? intersection(clip, *current) : clip);
            }
        }
    }
    // What the children inherit.
    uint32_t children = inherited;
    if ((m_flags & kIsMask) || m_aux->clipDepth)
        children |= kInsideMask;
    if (!visible && !(children & kInsideMask))
        children |= kInsideInvisible;
    children |= m_flags & kInheritedOwnBits;
    // A change that rebuilds: new drawn bounds, repainting the old and new areas.
    if (children & kRebuildBits) {
        // A node whose only change is its drawing, redrawn, repaints where the drawing changed.
        DrawingList* drawing = m_aux->drawingList;
        std::optional<DrawingList::Change> redrawn;
        if (drawing && (m_flags & kRendered) && visible && !surfaceHandles && !m_aux->cacheSurface && !is3D()
            && !(children & (kInsideInvisible | kInsideMask)) && !(inherited & kInheritedOwnBits)
            && (m_flags & kInheritedOwnBits) == kChanged && m_parent && m_parent->childSurface() == m_surface && list
            && m_surface == &list->surface()
            && m_aux->scale9Grid.isEmpty() && m_parent->aux().scale9Grid.isEmpty())
            redrawn = drawing->changeSinceShown(state.matrix);
        const SubsampleRect before = drawnBounds;
        freeCacheForRebuild();
        if (m_flags & kRendered) {
            if (!surfaceHandles && !redrawn)
                invalidate(m_surface, reachOnSurface(drawnBounds));
            m_flags &= ~kRendered;
        }
        if (m_parent)
            setSurface(m_parent->childSurface());
        render::SRECT bounds = getBounds(state.matrix);
        if (!is3D())
            bounds = filteredArea(bounds, m_surface ? m_surface->antialiasFactor() : 1);
        drawnBounds = SubsampleRect(bounds);
        if (list && list->drawnBoundsClip() && !(children & kInsideMask))
            drawnBounds = intersection(drawnBounds, *list->drawnBoundsClip());
        if (redrawn)
            invalidate(m_surface, reachOnSurface(redrawnArea(*redrawn, state.matrix, before, drawnBounds, m_surface->antialiasFactor())));
        else if (!surfaceHandles && !(children & kInsideInvisible))
            invalidate(m_surface, reachOnSurface(drawnBounds));
        if (drawing)
            drawing->keepShown(state.matrix);
        m_flags &= ~(kChanged | kChildChanged | kAreaChanged | kChangedAlso | kBitmapChanged | kForceRecalc);
        m_flags |= kRegionModified;
    } else {
        m_flags &= ~(kChildChanged | kAreaChanged);
    }
    // A surface's children take its colour transform.
    if (cached)
        state.colorTransform = cached->childColorTransform();
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->calcRender(state, children);
    // The surface's region is repainted after its children.
    if (cached) {
        if (list)
            list->setDrawnBoundsClip(savedClip);
        if (visible && !(inherited & kInsideInvisible))
            cached->updateRegion(m_surface);
        cached->clearPending();
    }
    // A 3D node drawn projected repaints where it was drawn and where it lands now.
    if (is3D() && !cached)
        invalidateProjection(visible && !(children & kInsideInvisible));
}

void SObject::invalidateProjection(bool visible)
{
    Surface3D* record = m_aux->cacheSurface->surface3D();
    invalidate(m_surface, SubsampleRect(record->projectedBounds));
    const render::Projection3D* p = getPerspectiveProjection();
    if (!visible || !p || !m_surface)
        return;
    SubsampleRect now = projectedArea(*p, m_surface->antialiasFactor());
    if (now.isEmpty())
        return;
    // The drawn polygon covers whole stored pixels: one pixel of slack.
    const int32_t aa = m_surface->antialiasFactor();
    now.r.xmin -= aa;
    now.r.ymin -= aa;
    now.r.xmax += aa;
    now.r.ymax += aa;
    invalidate(m_surface, now);
}

} // namespace coreplayer
