/*
 * Draws a tree of display nodes into a target and keeps the state around it: dirty and update
 * rectangles, the focus rectangle, tracked nodes and scale-dependent objects. The invalidate calls
 * add to the surface's dirty region; render updates the tree, begins the target, turns that region
 * into device pixels, draws it through drawDirtyRects and clears it. The region is in sub-sampled
 * units, so its rectangles are divided by the antialias factor before they address pixels. The
 * root, focus nodes and hit-test result sit in m_roots, which is registered with the collector;
 * the root is null when the list was made without one.
 */
#include "player/display/list/DisplayList.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCRoot.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/hooks/DisplayRegions.h"
#include "player/display/list/SObject.h"
#include "player/display/list/StageVideoComposite.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/NodeTimeline.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/projection3d/Projection3D.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>

namespace coreplayer {

namespace {

render::PixelRect toPixelRect(const render::SRECT& r) { return { r.xmin, r.xmax, r.ymin, r.ymax }; }

// Fills a rectangle (pixels, clipped to the store) of a locked 32-bit store.
void fillStoreRect(render::LockablePixelStore& store, const render::SRECT& r, uint32_t colour)
{
    // A store without pixels, or of a depth other than 32 bits, is left as it is, since rows are
    // written as 32-bit words.
    uint8_t* pixels = store.getPixels();
    if (!pixels || render::bitDepthOfPixelFormat(store.format()) != 32)
        return;
    int32_t x0 = std::max(r.xmin, 0), x1 = std::min(r.xmax, store.width());
    int32_t y0 = std::max(r.ymin, 0), y1 = std::min(r.ymax, store.height());
    for (int32_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(store.getRowBytes()));
        // A rectangle wholly right of the store gives a length of 0, not a negative one: with
        // width 100 and x from 120 to 150, x0 is 120, x1 is 100, and max(120, 100) - 120 is 0.
        render::fillRow32(row + x0, std::max(x0, x1) - x0, colour);
    }
}

// The four bands of width 'b' just inside 'r', filled where they meet 'clip'.
void fillBorder(render::LockablePixelStore& store, const render::SRECT& r, int32_t b, const render::SRECT& clip,
                uint32_t colour)
{
    // Sides are given as xmin, xmax, ymin, ymax. For x 0 to 100, y 0 to 50 and b = 2 the bands are
    // y 0 to 2, y 48 to 50, x 0 to 2 and x 98 to 100. They overlap at the corners, which are
    // written twice with the same colour.
    const render::SRECT bands[] = {
        { r.xmin, r.xmax, r.ymin, r.ymin + b },
        { r.xmin, r.xmax, r.ymax - b, r.ymax },
        { r.xmin, r.xmin + b, r.ymin, r.ymax },
        { r.xmax - b, r.xmax, r.ymin, r.ymax },
    };
    for (const render::SRECT& band : bands) {
        render::SRECT meet = touchingPart(band, clip);
        if (!meet.isEmpty())
            fillStoreRect(store, meet, colour);
    }
}

}

// The collector is the one given, else the player's. With neither there is no root node and no
// event lists, which is why the methods below test m_roots.root before walking.
DisplayList::DisplayList(CorePlayer* player, KKgc::GC* gc)
    : m_player(player)
    , m_surface(new RenderSurface(this, player))
{
    if (!gc && player)
        gc = player->gc();
    render::MATRIX::setIdentity(m_stageMatrix, false);
    if (gc) {
        // m_roots is registered before anything is allocated into it, so a collection set off by a
        // later allocation already sees the rebuild lists and the root.
        m_rootsRoot = std::make_unique<KKgc::GCRoot>(gc, &m_roots, sizeof m_roots);
        for (int i = 0; i < kRebuildSlots; ++i) {
            m_roots.rebuildStack[i].emplace(gc, 0);
            m_roots.rebuildChains[i].emplace(gc, 0);
        }
        SObject* root = SObject::create(gc, player);
        root->setFlags(SObject::kVisible);
        root->setSurface(m_surface);
        m_roots.root = root;
        m_eventLists = std::make_unique<DisplayEventLists>(gc);
    }
}

// Takes the list apart from the tree outwards: nodes first lose their link to the list, then the
// rooted pointers are cleared, then the registration with the collector goes, and the surface goes
// last.
DisplayList::~DisplayList()
{
    if (SObject* root = m_roots.root) {
        // A node can outlive the list when something else holds it, so the whole subtree is
        // unlinked before the root is released.
        root->setSubtreeDisplayList(nullptr);
        root->release();
    }
    m_roots.root = m_roots.focusForDrawing = m_roots.hitTestResult = nullptr;
    m_roots.tabFocus = m_roots.savedTabFocus = m_roots.announcedFocus = m_roots.textFocus = nullptr;
    m_roots.textFocusRef = nullptr;
    m_roots.focusButton.clear();
    m_roots.pointerButton.clear();
    for (int i = 0; i < kRebuildSlots; ++i) {
        m_roots.rebuildStack[i].reset();
        m_roots.rebuildChains[i].reset();
    }
    m_rootsRoot.reset();
    m_eventLists.reset();
    if (m_stageCharacter)
        m_stageCharacter->freeData(m_player);
    // The surface is reference counted and may have other holders, so its pointer back to this
    // list is cut before this reference is given up.
    m_surface->setOwner(nullptr);
    m_surface->release();
}

// Drops the list's pointers to a node that is going away. Each focus slot is tested by itself, as
// one node may fill several of them.
void DisplayList::forgetNode(SObject* node, bool closing)
{
    // When closing, the focus rectangle is not reset, which also avoids invalidating the surface
    // for a repaint.
    if (m_roots.focusForDrawing == node && !closing) {
        setFocusRect(render::SRECT::empty(), nullptr);
    }
    for (SObject** held : {&m_roots.tabFocus, &m_roots.savedTabFocus, &m_roots.announcedFocus, &m_roots.textFocus})
        if (*held == node)
            *held = nullptr;
    forgetTrackedNode(node);
}

void DisplayList::relinkSurfaces(SObject* node) { relinkSubtree(node, this); }

// Points a node and everything below it at the surface it now draws into. A parent must be done
// before its children, because a child takes its surface from the parent.
void DisplayList::relinkSubtree(SObject* node, DisplayList* list)
{
    SObject* parent = node->parent();
    RenderSurface* target = list ? list->m_surface : nullptr;
    // Below a node rendered in 3D the children draw into that node's cache surface; elsewhere they
    // share the parent's surface. Only a node without a parent takes the list's own.
    if (parent)
        target = parent->is3DRendered() ? parent->aux().cacheSurface : parent->surface();
    node->setSurface(target);
    if (RenderSurface* own = node->aux().cacheSurface)
        own->setOwner(list);
    // A timeline is attached only through the node it names as its display node, not through
    // another node that refers to it.
    if (NodeTimeline* timeline = node->timeline(); timeline && timeline->displayNode() == node)
        timeline->attachDisplayList(list);
    if (list && kinds::isLaidOutText(node->characterType()))
        list->m_clipOptions[1] = 1;
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        relinkSubtree(c, list);
}

// ---- Button tracking ----

SObject* ButtonTrackingRecord::trackedNode() const { return tracked ? tracked->get<SObject>() : nullptr; }

// Notes a node in two ways: a weak reference, which does not keep it alive, and its place and
// content, by which identifies can recognise a different node object put in the same place. A null
// node clears the record.
void ButtonTrackingRecord::track(SObject* node)
{
    tracked = node && node->collector() ? node->collector()->getWeakRef(node) : nullptr;
    parent = base::HiddenPointer(node ? node->parent() : nullptr);
    character = node ? node->character() : nullptr;
    depth = node ? uint16_t(node->depth()) : 0;
    ratio = node ? node->aux().ratio : 0;
}

// Matches by parent, character, depth and ratio, not by the node's own address. A record whose
// parent is null matches nothing. The depth is cut to 16 bits on both sides, because the record
// stores it that way.
bool ButtonTrackingRecord::identifies(const SObject* node) const
{
    return !parent.isNull() && parent.holds(node->parent()) && character == node->character() && depth == uint16_t(node->depth())
        && ratio == node->aux().ratio;
}

// ---- Target ----

void DisplayList::setRenderTarget(DisplayContext* target)
{
    m_target = target;
    // Without a target the surface has no pixel store, and render then skips the drawing part.
    m_surface->setPixelStore(target ? target->getScreenSurface() : nullptr);
}

int32_t DisplayList::antialiasFactor() const { return m_surface->antialiasFactor(); }

void DisplayList::setAntialiasFactor(int32_t factor) { m_surface->setAntialiasFactor(factor); }

// With no list the factor is 2, and a node that is null or outside a list gets the same answer.
int32_t DisplayList::antialiasFactorOf(const DisplayList* list) { return list ? list->antialiasFactor() : 2; }

int32_t DisplayList::antialiasFactorOfNode(const SObject* node) { return antialiasFactorOf(node ? node->getDisplayList() : nullptr); }

TransformState DisplayList::rootState() const
{
    TransformState state;
    state.matrix = m_stageMatrix;
    state.colorTransform = m_stageColorTransform;
    return state;
}

// ---- Dirty region ----

void DisplayList::invalidateAll() { m_surface->invalidateAll(); }

void DisplayList::invalidateRect(const render::SRECT& rect) { m_surface->invalidateRect(rect, RenderSurface::kGrowMode); }

// ---- The pass ----

void DisplayList::render()
{
    m_rendering = true;
    m_drawnRects = 0;
    calcRender();
    const int32_t aa = antialiasFactor();
    // A context that refuses to begin leaves the whole surface dirty.
    if (m_target && !m_target->begin(aa)) {
        // Nothing was drawn, so the next pass has to repaint everything. end is not called on this
        // path, since begin did not succeed.
        m_surface->invalidateAll();
        m_rendering = false;
        return;
    }
    // The dirty rectangles in device pixels: all at once on the GPU, else
    // one at a time until the content aborts; each becomes an update rectangle.
    DirtyRects& dirty = m_surface->dirty();
    if (dirty.count > 0 && m_surface->pixelStore()) {
        optimizeDirtyRects(dirty.count, dirty.rects, dirty.areas);
        // Device-pixel copies of the dirty rectangles. At a factor of 4, x from 40 to 80 becomes
        // 10 to 20. A rectangle without width or height after the division is left out, so n can
        // be less than dirty.count.
        render::SRECT rects[DirtyRects::kSlots];
        int32_t n = 0;
        for (int32_t i = 0; i < dirty.count; ++i) {
            render::SRECT r = dirty.rects[i];
            if (!r.isEmpty() && aa != 1)
                render::SRECT::divideBySubsamples(r, aa);
            if (!r.isEmpty() && r.xmax > r.xmin && r.ymax > r.ymin)
                rects[n++] = r;
        }
        // Drawing all at once needs the outermost render, at depth 0, and a target that asks for
        // it; a nested render goes one rectangle at a time.
        const bool gpu = m_player && m_player->renderDepth() == 0 && m_target && m_target->drawsDirtyRectsTogether();
        if (gpu) {
            drawDirtyRects(rects, n);
            for (int32_t i = 0; i < n; ++i)
                addUpdateRect(rects[i]);
            m_drawnRects = n;
        } else {
            for (int32_t i = 0; i < n; ++i) {
                // Each rectangle is a full drawDirtyRects call, with its own lock of the store and
                // its own walk of the tree.
                drawDirtyRects(&rects[i], 1);
                addUpdateRect(rects[i]);
                ++m_drawnRects;
                if (m_player && m_player->contentAborted())
                    break;
            }
        }
    }
    m_surface->clearDirty();
    if (m_target)
        m_target->end();
    if (DisplayRegions* regions = m_player ? m_player->displayTree().regions : nullptr)
        regions->frameDrawn();
    m_rendering = false;
}

void DisplayList::calcRender()
{
    // A full update walks the tree first.
    if (m_needsFullUpdate) {
        if (m_roots.root)
            m_roots.root->calcRender(rootState(), 0);
        m_needsFullUpdate = false;
    }
    // Runs on every call, also when no full update was due, as the direct rectangles follow the
    // current bounds and dirty state.
    collectDirectRects();
}

// Collects the rectangles a direct target has content in. The result has three forms: no entries
// when there were too many to list, a single empty rectangle when nothing is visible, else the
// merged rectangles in device pixels, some of which may be empty.
void DisplayList::collectDirectRects()
{
    if (!m_target || m_target->kind() != DisplayContextKind::Direct)
        return;
    m_directRects.clear();
    const int32_t aa = antialiasFactor();
    const render::SRECT& bounds = m_surface->bounds();
    bool overflow = false;
    auto append = [&](render::SRECT r, bool mergeTouching) {
        // Compares with the last entry only, which is cheap and catches neighbours in the walk;
        // the remaining overlaps are merged after it.
        if (mergeTouching && !m_directRects.empty()) {
            render::SRECT& last = m_directRects.back();
            if (!touchingPart(last, r).isEmpty()) {
                render::SRECT::unionRect(last, last, r);
                return;
            }
        }
        if (m_directRects.size() >= size_t(kMaxDirectRects)) {
            overflow = true;
            return;
        }
        m_directRects.push_back(r);
    };
    // Depth first over visible nodes below the root.
    auto walk = [&](auto& self, SObject* node) -> void {
        // Setting overflow ends the loops at all depths of the recursion. A hidden node is skipped
        // together with its children, and the root's own bounds are not looked at.
        for (SObject* c = node->firstChild(); c && !overflow; c = c->nextSibling()) {
            if (!(c->flags() & SObject::kVisible))
                continue;
            // A node rendered in 3D draws through its own surface, so it counts only while that
            // surface is dirty and meets the stage's bounds. Its children draw into that surface
            // too and are not walked.
            if (c->is3DRendered()) {
                RenderSurface* own = c->aux().cacheSurface;
                if (own->dirty().count > 0 && rectsOverlap(own->bounds(), bounds))
                    append(own->bounds(), false);
                continue;
            }
            // The option leaves out the node's own bounds only; its children are still visited
            // below.
            if (!(c->aux().optionBits & kDirectSkipOption) && !c->drawnBounds.isEmpty()) {
                render::SRECT r = c->drawnBounds.r;
                // The bounds are in sub-samples, so growing them by the factor adds one device
                // pixel on each side.
                render::SRECT::inflate(r, aa);
                append(r, true);
            }
            self(self, c);
        }
    };
    if (m_roots.root)
        walk(walk, m_roots.root);
    if (overflow) {
        m_directRects.clear();
        return;
    }
    if (m_directRects.empty()) {
        m_directRects.push_back(render::SRECT::empty());
        return;
    }
    // Overlapping pairs merge, from the first again after each merge.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < m_directRects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < m_directRects.size() && !merged; ++j) {
                if (rectsOverlap(m_directRects[i], m_directRects[j])) {
                    render::SRECT::unionRect(m_directRects[i], m_directRects[i], m_directRects[j]);
                    // The absorbed entry is emptied, not erased, so the number of entries stays
                    // the same and users of the list have to skip empty ones.
                    m_directRects[j] = render::SRECT::empty();
                    merged = true;
                }
            }
        }
    }
    if (aa != 1) {
        for (render::SRECT& r : m_directRects) {
            if (!r.isEmpty())
                render::SRECT::divideBySubsamples(r, aa);
        }
    }
}

// Draws one set of rectangles, already in device pixels, under a single lock of the target's
// store. Nothing is painted when there is no target, no store or the lock fails.
void DisplayList::drawDirtyRects(const render::SRECT* rects, int32_t count)
{
    if (!m_target || count <= 0)
        return;
    render::LockablePixelStore* store = m_target->getScreenSurface();
    if (!store)
        return;
    ++m_drawCalls;
    // Software drawing holds the lock from the store's lock to its unlock.
    DisplayGPULockScope hold(m_target->lock(), DisplayGPULock::Reason::SoftwareDrawing);
    // The store is locked over the union of the rectangles.
    render::SRECT bounds;
    for (int32_t i = 0; i < count; ++i)
        render::SRECT::unionRect(bounds, bounds, rects[i]);
    render::PixelRect area = toPixelRect(bounds);
    if (!store->lock(&area, 0))
        return;
    // The context may take part of the painting.
    DisplayPainter* painter = m_painter ? m_target->framePainter(*m_painter) : nullptr;
    // The painter gets the rectangles as well as their union, since the union can cover pixels
    // that are in none of them.
    if (painter)
        painter->attach(*store, bounds, rects, std::min(count, DirtyRects::kMaxRects), antialiasFactor());
    render::MATRIX identity;
    render::MATRIX::setIdentity(identity, false);
    // Scale-dependent objects, the background, then the tree.
    refreshScaleDependents(identity);
    fillBackground(*store, bounds);
    compositeStageVideo(*this, *store, bounds);
    // The walk's clip sources and lent edges live until the paint.
    std::optional<RenderPass> pass;
    // Without a painter the tree is not walked; the background, stage video, focus rectangle and
    // redraw outline are still drawn straight into the store.
    if (painter && m_roots.root) {
        pass.emplace(*painter, this, m_player ? m_player->displayTree().drawer : nullptr);
        pass->regions = m_player ? m_player->displayTree().regions : nullptr;
        m_roots.root->renderNode(*pass, rootState(), nullptr);
    }
    // The focus rectangle and the painting, unless the content aborted.
    if (!(m_player && m_player->contentAborted())) {
        drawFocusRect(*store, bounds);
        if (painter)
            painter->paint();
        drawRedrawOutline(*store, bounds);
    }
    // Detaching is outside the abort test, so the painter lets go of the store before the unlock
    // in either case.
    if (painter)
        painter->detach();
    m_displayedBackground = m_backgroundColour;
    store->unlock(false);
}

void DisplayList::fillBackground(render::LockablePixelStore& store, const render::SRECT& bounds)
{
    // A transparent stage, or one with a plane below the frame, must let what lies beneath show
    // through, so the area is cleared and the background colour is not used.
    if (m_transparent || m_target->planeBelowFrame()) {
        render::PixelRect area = toPixelRect(bounds);
        store.clearRect(&area);
        return;
    }
    if (m_backgroundColour != 0) {
        fillStoreRect(store, bounds, m_backgroundColour);
    } else if (m_target->clearsEmptyBackground()) {
        // Colour 0 paints nothing by itself. The area is cleared only for a target that wants it;
        // otherwise the pixels stay as they were.
        render::PixelRect area = toPixelRect(bounds);
        store.clearRect(&area);
    }
}

void DisplayList::drawFocusRect(render::LockablePixelStore& store, const render::SRECT& bounds)
{
    SObject* node = m_roots.focusForDrawing;
    // The node may have been released or moved to another list since the rectangle was set, so
    // both are checked at each draw.
    if (!m_showFocusRect || !node || node->released() || node->getDisplayList() != this || m_focusRect.isEmpty())
        return;
    // Stage twips to pixels.
    render::SRECT r;
    render::MATRIX::transformRect(m_stageMatrix, m_focusRect, r);
    render::SRECT::divideBySubsamples(r, antialiasFactor());
    fillBorder(store, r, kFocusBorderPixels, bounds, kFocusColour);
}

void DisplayList::drawRedrawOutline(render::LockablePixelStore& store, const render::SRECT& bounds)
{
    // The outline follows the bounds of one drawDirtyRects call: one around each rectangle when
    // they are drawn singly, one around their union when drawn together.
    if (m_player && m_player->showRedrawRegions())
        fillBorder(store, bounds, 1, bounds, m_player->redrawRegionColour());
}

// Adds the current dirty region to the update rectangles already gathered and copies them all to
// 'out', which needs room for kMaxUpdateRects. The dirty region is not cleared, so a later render
// still draws it.
int32_t DisplayList::computeUpdateRects(render::SRECT out[kMaxUpdateRects])
{
    calcRender();
    const int32_t aa = antialiasFactor();
    const DirtyRects& dirty = m_surface->dirty();
    for (int32_t i = 0; i < dirty.count; ++i) {
        render::SRECT r = dirty.rects[i];
        if (aa != 1)
            render::SRECT::divideBySubsamples(r, aa);
        addUpdateRect(r);
    }
    optimizeDirtyRects(m_updateCount, m_updateRects, m_updateAreas);
    std::copy(m_updateRects, m_updateRects + m_updateCount, out);
    return m_updateCount;
}

void DisplayList::addUpdateRect(const render::SRECT& rect)
{
    // A full list is merged first to free a slot, because the new rectangle is written at index
    // m_updateCount.
    if (m_updateCount == kMaxUpdateRects)
        mergeDirtyRects(true, m_updateCount, m_updateRects, m_updateAreas);
    render::SRECT r = rect;
    // An empty visible rectangle means no limit. With one from x 0 to 100, an update from 80 to
    // 140 is cut to 80 to 100, and one wholly outside is dropped.
    if (!m_visibleRect.isEmpty())
        r = touchingPart(r, m_visibleRect);
    if (r.isEmpty() || r.xmax <= r.xmin || r.ymax <= r.ymin)
        return;
    m_updateRects[m_updateCount] = r;
    m_updateAreas[m_updateCount] = rectArea(r);
    ++m_updateCount;
}

// ---- Stage ----

void DisplayList::setFocusRect(const render::SRECT& rect, SObject* node)
{
    // The old rectangle is repainted.
    if (!m_focusRect.isEmpty()) {
        render::SRECT old;
        render::MATRIX::transformRect(m_stageMatrix, m_focusRect, old);
        // The border width is in pixels and the dirty region in sub-samples, so it is scaled: a
        // width of 2 at a factor of 4 would grow the rectangle by 8.
        render::SRECT::inflate(old, kFocusBorderPixels * antialiasFactor());
        invalidateRect(old);
    }
    m_focusRect = rect;
    m_roots.focusForDrawing = node;
    if (!rect.isEmpty()) {
        render::SRECT now;
        render::MATRIX::transformRect(m_stageMatrix, rect, now);
        invalidateRect(now);
    }
}

// ---- Scale-dependent objects ----

void DisplayList::addScaleDependent(ScaleDependentObject* object)
{
    // Removing first keeps an object on one list and there only once, also when it is added again
    // after a refresh.
    removeScaleDependent(object);
    object->scaleDependentPending = true;
    m_scalePending.push_back(object);
}

void DisplayList::removeScaleDependent(ScaleDependentObject* object)
{
    // The flag tells which list holds the object, so it has to change together with the list.
    // Removing an object that is on neither does nothing.
    auto& list = object->scaleDependentPending ? m_scalePending : m_scaleDone;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    object->scaleDependentPending = false;
}

void DisplayList::refreshScaleDependents(const render::MATRIX& matrix)
{
    // The device scale: the stage scale at the list's sub-samples.
    const int32_t aa = antialiasFactor();
    const StageScale stage = stageScale();
    double scale[2] = { stage.x * aa, stage.y * aa };
    // Objects already refreshed go back to pending when the device scale changes in x or y. A
    // stage scale of 1.5 at a factor of 4 is 6, so a change of the factor alone also sets this
    // off.
    if (scale[0] != m_lastDeviceScale[0] || scale[1] != m_lastDeviceScale[1]) {
        for (ScaleDependentObject* o : m_scaleDone) {
            if (o->alive()) {
                o->scaleDependentPending = true;
                m_scalePending.push_back(o);
            }
        }
        m_scaleDone.clear();
        m_lastDeviceScale[0] = scale[0];
        m_lastDeviceScale[1] = scale[1];
    }
    m_scaleDone.erase(std::remove_if(m_scaleDone.begin(), m_scaleDone.end(), [](ScaleDependentObject* o) { return !o->alive(); }),
        m_scaleDone.end());
    std::vector<ScaleDependentObject*> pending;
    // The pending list is swapped out first, so an object registered during a refresh goes to the
    // new list and does not disturb this loop; it is handled in the next call.
    pending.swap(m_scalePending);
    for (ScaleDependentObject* o : pending) {
        if (!o->alive())
            continue;
        o->refreshForScale(m_painter, matrix);
        o->scaleDependentPending = false;
        m_scaleDone.push_back(o);
    }
}

void DisplayList::clearHitTestCache()
{
    m_hitTestValid = false;
    // The result is a rooted pointer, so clearing the valid flag alone would still keep the node
    // from being collected.
    m_roots.hitTestResult = nullptr;
    m_hitTestPoint = {};
}

} // namespace coreplayer

namespace coreplayer {

void DisplayList::setMovieFrame(const render::SRECT& frame)
{
    m_movieFrame = frame;
    // The projection is built from the movie frame, so it is dropped here and made again at the
    // next defaultProjection call.
    m_defaultProjection.reset();
}

const render::Projection3D& DisplayList::defaultProjection()
{
    constexpr int32_t kNoMovieSideTwips = 500 * 20;
    if (!m_defaultProjection) {
        // With an empty movie frame the viewport is a square of 500 pixels a side, which at 20
        // twips a pixel is 10000 twips.
        const render::SRECT viewport = m_movieFrame.isEmpty() ? render::SRECT { 0, kNoMovieSideTwips, 0, kNoMovieSideTwips } : m_movieFrame;
        render::MATRIX unit;
        render::MATRIX::setIdentity(unit, false);
        m_defaultProjection = std::make_unique<render::Projection3D>(55.0, unit, antialiasFactor(), viewport);
    }
    return *m_defaultProjection;
}

} // namespace coreplayer
