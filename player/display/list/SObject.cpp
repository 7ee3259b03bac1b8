/*
 * Implements the display tree's node: its links, its character and timeline, its change marks and
 * its teardown. Children hang from m_firstChild in depth order, and an array of them is built
 * beside that chain on request. Links between nodes are written through storeNode so that the
 * collector learns of them. Rarely used fields sit in a record that nodes share until a setter
 * finds a different value and asks privateAux for a record of the node's own. Teardown happens in
 * release, which does its work once, whether called directly or from the destructor.
 */
#include "player/display/list/SObject.h"

#include "base/fixedmath/FixedTrig.h"
#include "gc/barriers/GCWeakRef.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/list/NodeScriptTimeline.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/core/TextureSource.h"
#include "render/raster/blend/BlendShader.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/projection3d/Projection3D.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace coreplayer {

const SObjectAuxiliaryData& SObjectAuxiliaryData::sharedDefault()
{
    // m_aux points here until the node needs its own record, so getters read through it with no
    // null test.
    static const SObjectAuxiliaryData kDefault;
    return kDefault;
}

SObject* SObject::create(KKgc::GC* gc, CorePlayer* player) { return new (gc, kAllocFlags) SObject(gc, player); }

SObject::SObject(KKgc::GC* gc, CorePlayer* player)
    : m_gc(gc)
    , m_player(player)
    , m_aux(&SObjectAuxiliaryData::sharedDefault())
{
}

SObject::~SObject()
{
    // Does nothing if the node was released before; a surface set since then is let go below.
    release();
    if (m_surface) {
        m_surface->release();
        m_surface = nullptr;
    }
    // release leaves a list root's timeline pointer in place, so it is dropped here without
    // deleting the timeline.
    m_timeline = nullptr;
    m_peer.clear();
    m_weakPeer = nullptr;
    m_placeMetadata.clear();
    m_childArray.reset();
    m_parent = m_nextSibling = m_firstChild = nullptr;
}

NodeScriptTimeline* SObject::ensureLegacyTimeline()
{
    // Once the node is released no new one is made, so the result may be null and callers must
    // test it.
    if (!m_legacyTimeline && !m_released)
        m_legacyTimeline = std::make_unique<NodeScriptTimeline>(*this);
    return m_legacyTimeline.get();
}

bool SObject::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_nextSibling);
    gc->markPointer(m_firstChild);
    // Setters write links to a private record only, so the shared one has nothing to trace.
    if (hasPrivateAux()) {
        gc->markPointer(m_aux->placementLink);
        gc->markPointer(m_aux->maskPartner);
        gc->markPointer(m_aux->dropTarget);
    }
    if (m_childArray)
        m_childArray->gcTrace(gc);
    gc->markPointer(m_parent);
    gc->markPointer(m_peer.get());
    // This keeps the weak reference itself alive, not the display object it names.
    gc->markPointer(m_weakPeer);
    gc->markPointer(m_placeMetadata.get());
    return false;
}

void SObject::storeNode(SObject** slot, SObject* value)
{
    // The barrier tells the collector of a pointer written into a node it may have marked already;
    // a plain store could leave the target unmarked and freed. A node made without a collector has
    // no use for it.
    if (m_gc)
        KKgc::GC::writeBarrier(m_gc, this, slot, value);
    else
        *slot = value;
}

// ---- Links ----

SObject* NodeLink::get() const
{
    // Without a holder the link is a bare slot outside any node; otherwise it is one of the
    // holder's two chain fields.
    if (!m_holder)
        return *m_slot;
    return m_firstChild ? m_holder->m_firstChild : m_holder->m_nextSibling;
}

void NodeLink::set(SObject* node) const
{
    // A bare slot has no containing node to name to the write barrier, so it is stored plainly.
    if (!m_holder)
        *m_slot = node;
    else
        m_holder->storeNode(m_firstChild ? &m_holder->m_firstChild : &m_holder->m_nextSibling, node);
}

// The result is the place that points at 'node', not the node, so the caller can replace it or cut
// it out with set() without looking for the sibling before it. None when 'node' is not a direct
// child.
std::optional<NodeLink> NodeLink::find(SObject* parent, const SObject* node)
{
    NodeLink link = firstChildOf(parent);
    for (SObject* c = link.get(); c; c = link.get()) {
        if (c == node)
            return link;
        link = nextOf(c);
    }
    return std::nullopt;
}

// ---- Tree ----

void SObject::insertChild(SObject* child, int32_t depth)
{
    child->m_depth = depth;
    SObject** link = &m_firstChild;
    SObject* before = nullptr;
    // Passing equal depths puts the newcomer after them: a second child at depth 5 added to 3, 5,
    // 8 gives 3, 5, 5, 8. The chain must already be sorted for this to hold.
    while (*link && (*link)->m_depth <= depth) {
        before = *link;
        link = &before->m_nextSibling;
    }
    // Overwrites the child's next link, so the child must have left its former parent's chain
    // first; otherwise the siblings behind it there would be lost.
    child->storeNode(&child->m_nextSibling, *link);
    if (before)
        before->storeNode(&before->m_nextSibling, child);
    else
        storeNode(&m_firstChild, child);
    child->storeNode(&child->m_parent, this);
    child->clearFlags(kDetached);
    invalidateChildArray();
}

bool SObject::unlinkChild(SObject* child)
{
    SObject* before = nullptr;
    // Only direct children are searched; for any other node the answer is false and nothing
    // changes.
    for (SObject* c = m_firstChild; c; before = c, c = c->m_nextSibling) {
        if (c != child)
            continue;
        if (before)
            before->storeNode(&before->m_nextSibling, c->m_nextSibling);
        else
            storeNode(&m_firstChild, c->m_nextSibling);
        // Cleared after the splice above, which still reads this link to close the gap.
        c->storeNode(&c->m_nextSibling, nullptr);
        c->storeNode(&c->m_parent, nullptr);
        c->setFlags(kDetached);
        invalidateChildArray();
        return true;
    }
    return false;
}

SObject* SObject::takeChildren()
{
    // The chain is handed over still joined by m_nextSibling. The children keep their m_parent and
    // are not marked detached, unlike after unlinkChild.
    SObject* first = m_firstChild;
    storeNode(&m_firstChild, nullptr);
    invalidateChildArray();
    return first;
}

// ---- Identity ----

void SObject::setCharacter(SCharacter* character, bool owned)
{
    m_character = character;
    // The kind is kept on the node so that tests of it need no character; -1 means there is none.
    m_characterType = character ? character->kind : -1;
    if (owned)
        m_flags |= kOwnsCharacter;
    else
        m_flags &= ~kOwnsCharacter;
}

void SObject::setTimeline(NodeTimeline* timeline, bool owned)
{
    // The old timeline's share is given back before the pointer is replaced, and the last one out
    // deletes the timeline.
    if (m_sharesTimeline) {
        m_sharesTimeline = false;
        if (m_timeline->dropSharer())
            delete m_timeline;
    }
    m_timeline = timeline;
    m_ownsTimeline = timeline && owned;
    // A node that only borrows a timeline counts itself as a sharer, so the owner's release can't
    // delete it while it is in use. The movie root's timeline belongs to the player and is not
    // counted.
    if (timeline && !owned && !timeline->isMovieRoot()) {
        timeline->addSharer();
        m_sharesTimeline = true;
    }
    // Setting null leaves kTv3Movie as it was.
    if (timeline) {
        if (timeline->isTv3Content())
            m_flags |= kTv3Movie;
        else
            m_flags &= ~kTv3Movie;
    }
}

NodeScriptHooks* SObject::scriptHooks() const { return m_player ? displayTreeOf(*m_player).scriptHooks : nullptr; }

void SObject::recomputeScaleAndRotation()
{
    // Float matrices: the axis lengths and angles in double precision.
    if (m_player && displayTreeOf(*m_player).floatMatrices) {
        // Converts m_matrix itself, not a copy, so the node keeps the form the player works in.
        render::MATRIX::toFloat(m_matrix);
        const double a = m_matrix.fl.a, b = m_matrix.fl.b, c = m_matrix.fl.c, d = m_matrix.fl.d;
        xScale = std::sqrt(a * a + b * b) * 100.0;
        yScale = std::sqrt(c * c + d * d) * 100.0;
        // The arctangent takes 16.16 integers, hence the factor 65536. The y axis uses (-c, d) so
        // that a plain rotation, where c = -b and d = a, gives both axes the same angle.
        xAxisAngle = base::fixedAtan2Degrees(render::roundToInt(b * 65536.0), render::roundToInt(a * 65536.0), 16, 16);
        yAxisAngle = base::fixedAtan2Degrees(render::roundToInt(-c * 65536.0), render::roundToInt(d * 65536.0), 16, 16);
    } else {
        // Fixed matrices: the lengths in fixed point, saturated.
        render::MATRIX::toFixed(m_matrix);
        auto scaleOf = [](int32_t p, int32_t q) {
            const double sum = double(int64_t(p) * p + int64_t(q) * q);
            const int64_t length = int64_t(std::sqrt(float(sum)));
            // From this length on, a hundredfold could pass the int32_t range. The value returned
            // is 2147483600 / 65536, which is what 21474836 itself would give. In the normal case
            // a length of 65536 (1.0) gives 6553600 / 65536 = 100 percent.
            if (length >= 21474836)
                return 32767.999267578125;
            return double(int32_t(length * 100)) / 65536.0;
        };
        const render::MATRIX::Fixed& f = m_matrix.fx;
        xScale = scaleOf(f.a, f.b);
        yScale = scaleOf(f.c, f.d);
        xAxisAngle = base::fixedAtan2Degrees(f.b, f.a, 16, 16);
        // Negated in 64 bits because the smallest int32_t has no positive counterpart in 32.
        yAxisAngle = base::fixedAtan2Degrees(int32_t(-int64_t(f.c)), f.d, 16, 16);
    }
    // The angle is 16.16 degrees, so 5898240 becomes 90. The node's rotation is that of its x
    // axis; skew shows only in yAxisAngle.
    rotation = xAxisAngle / 65536.0;
}

qorex::OxmObject* SObject::displayObject() const
{
    // At most one of the two references is set, which setDisplayObject sees to, so the weak one
    // can be asked first.
    if (m_weakPeer)
        return static_cast<qorex::OxmObject*>(m_weakPeer->get());
    return static_cast<qorex::OxmObject*>(m_peer.get());
}

void SObject::setDisplayObject(qorex::OxmObject* object)
{
    KKgc::RCObject* counted = object;
    // A null object takes the lower path even on a kWeakPeer node, so both references end up
    // cleared.
    if (object && (m_flags & kWeakPeer)) {
        m_peer.clear();
        KKgc::GC::writeBarrier(m_gc, this, &m_weakPeer, m_gc->getWeakRef(object));
        return;
    }
    KKgc::GC::writeBarrier(m_gc, this, &m_weakPeer, static_cast<KKgc::GCWeakRef*>(nullptr));
    m_peer.set(m_gc, this, counted);
}

int32_t SObject::movieVersion() const { return m_timeline ? m_timeline->movieVersion() : kNoTimelineVersion; }

void SObject::setSurface(RenderSurface* surface)
{
    if (surface == m_surface)
        return;
    // The new surface is retained before the old one is released, in case the old one's end would
    // take the new one with it.
    if (surface)
        surface->retain();
    if (m_surface)
        m_surface->release();
    m_surface = surface;
}

DisplayList* SObject::getDisplayList() const { return m_surface ? m_surface->owner() : nullptr; }

// ---- Change marking ----

uint32_t SObject::modify(uint32_t bits, uint8_t* out)
{
    // No text field node exists yet to check its scroll values.
    if (out)
        *out = 0;
    // The surface's bits are stale and its list updates the whole tree.
    if (m_surface) {
        // A node with a surface of its own costs a full update of the list, not just of the node's
        // area.
        m_surface->setBitsDirty(true);
        if (DisplayList* list = m_surface->owner())
            list->requestFullUpdate();
    }
    // Any change but a redraw repaints the whole node.
    if (m_aux->drawingList)
        m_aux->drawingList->setRedrawnOnly(false);
    // The bits, set again after the ancestors heard of the change.
    m_flags |= bits;
    // Marks the ancestors, and 3D partners of masks on the way, so that a later walk from the root
    // finds this node.
    propagateChildChanged();
    m_flags |= bits;
    return m_flags;
}

void SObject::setHandedOverAsLayer(bool on)
{
    const uint8_t bits = on ? uint8_t(m_aux->optionBits | SObjectAuxiliaryData::kHandedOverAsLayer)
                            : uint8_t(m_aux->optionBits & ~SObjectAuxiliaryData::kHandedOverAsLayer);
    // Compared first, so that an unchanged bit does not cost the node a private record.
    if (bits != m_aux->optionBits)
        privateAux().optionBits = bits;
}

DrawingList& SObject::ensureDrawingList()
{
    // The list belongs to the private record and is deleted by release or when setDrawingList
    // replaces it.
    if (!m_aux->drawingList)
        privateAux().drawingList = new DrawingList(this);
    return *m_aux->drawingList;
}

void SObject::drawingChanged()
{
    DrawingList* list = m_aux->drawingList;
    // Worked out before modify, which sets kChanged and clears the list's redrawn-only mark. The
    // mark may stay only if no rebuild was pending, or the pending one came from redraws alone.
    const bool onlyRedrawn = list && (!(m_flags & kRebuildBits) || list->redrawnOnly());
    modify(kChanged);
    if (list)
        list->setRedrawnOnly(onlyRedrawn);
    freeCache();
    if (is3DRendered())
        aux().cacheSurface->setRepaint(true);
}

void SObject::setDrawingList(std::unique_ptr<DrawingList> list)
{
    // With neither an old nor a new list there is nothing to do, and no private record is made
    // just to hold null.
    if (!m_aux->drawingList && !list)
        return;
    SObjectAuxiliaryData& aux = privateAux();
    delete aux.drawingList;
    aux.drawingList = list.release();
    freeCache();
}

bool SObject::is3DRendered() const
{
    // A node with a clip depth answers false even when its cache surface has 3D bits set.
    return m_aux->cacheSurface && (m_aux->cacheSurface->threeDFlags() & RenderSurface::k3DActiveBits) && m_aux->clipDepth == 0;
}

void SObject::propagateChildChanged()
{
    for (SObject* n = this; n; n = n->m_parent) {
        // A marked node has marked ancestors, so the walk can end here, even at the starting node.
        // Code that clears the flag must keep this true: clearing an ancestor's alone would hide
        // later changes below it.
        if (n->m_flags & kChildChanged)
            return;
        if (n != this)
            n->m_flags |= kChildChanged;
        if (n->m_flags & kIsMask) {
            SObject* partner = n->m_aux->maskPartner;
            // A change inside a mask also changes how its 3D partner looks. The partner may sit in
            // another branch, so it is marked and its own ancestors are walked as well.
            if (partner && partner->is3DRendered()) {
                partner->m_flags |= kChanged;
                partner->propagateChildChanged();
            }
        }
    }
}

void SObject::invalidateChildArray()
{
    m_flags |= kChildListChanged;
    // 0 means the count is not known; the array keeps its old contents until buildChildArray
    // refills it.
    m_childCount = 0;
}

void SObject::markChildListChanged(int32_t delta)
{
    m_flags |= kChildListChanged;
    // A count of 0 may just mean unknown, so it is left alone: adding 1 to it would claim a single
    // child where there may be many.
    if (m_childCount != 0)
        m_childCount += delta;
}

void SObject::appendToChildArray(SObject* child)
{
    // The array must have been made by buildChildArray. The caller vouches that the child belongs
    // at the end, since no depth is checked here.
    m_childArray->add(child);
    ++m_childCount;
}

void SObject::buildChildArray()
{
    if (!m_childArray) {
        // Without a collector no array can be made; kChildListChanged then stays set.
        if (!m_gc)
            return;
        m_childArray.emplace(m_gc, 0);
    } else {
        m_childArray->clear();
    }
    // In movies above this version, videos flagged as hidden are left out, so the array and
    // m_childCount can be shorter than the sibling chain. Don't use an array index as a position
    // in the chain.
    const bool hideVideo = movieVersion() > kHiddenVideoAfterVersion;
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        if (hideVideo && c->m_characterType == kCharVideo && c->m_character && (c->m_character->flags & kHiddenVideoFlag))
            continue;
        m_childArray->add(c);
    }
    m_childCount = int32_t(m_childArray->length());
    m_flags &= ~kChildListChanged;
}

// ---- Caches and teardown ----

void SObject::freeCacheOnce()
{
    // Edges and colour sources are the drawer's.
    if (m_player) {
        // A player may have no drawer, in which case there are no cached edges to free.
        if (NodeDrawer* drawer = displayTreeOf(*m_player).drawer)
            drawer->freeCache(this);
    }
}

void SObject::freeCacheForRebuild()
{
    if (m_player) {
        if (NodeDrawer* drawer = displayTreeOf(*m_player).drawer)
            drawer->freeCacheForRebuild(this);
    }
}

void SObject::freeCache()
{
    // Button state nodes and text caches join with their kinds.
    freeCacheOnce();
}

void SObject::freeCacheTree(bool alsoSurfaceStores)
{
    freeCache();
    // Only the pixels go; the surface stays with the node, along with its flags.
    if (alsoSurfaceStores && m_aux->cacheSurface)
        m_aux->cacheSurface->setPixelStore(nullptr);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->freeCacheTree(alsoSurfaceStores);
}

void SObject::release()
{
    if (m_released)
        return;
    // Set before the teardown starts, so that a call back into release from the steps below
    // returns at once.
    m_released = true;
    const bool closing = m_player && (isPlayerClosing(*m_player) || isContentAborted(*m_player));
    // The mask partner lets go of this node. During a collection the partner is left alone: a live partner
    // would have kept this node alive through its traced link, so a node
    // finalized now has a partner that is dying too (or does not point back).
    if (SObject* partner = m_aux->maskPartner) {
        if (!(m_gc && m_gc->isCollecting())) {
            // The partner may have been paired with another node since, and that link must stay.
            if (partner->m_aux->maskPartner == this)
                partner->storeNode(&partner->privateAux().maskPartner, nullptr);
            partner->clearFlags(kIsMask);
            if (partner->getDisplayList())
                partner->modify(kChanged);
        }
        privateAux().maskPartner = nullptr;
    }
    freeCache();
    // Fetched now because the list is reached through m_surface, which setSurface(nullptr) clears
    // further down.
    DisplayList* list = getDisplayList();
    // Below the root: the list forgets the node, and its timeline and bitmap go.
    if (!isListRoot()) {
        if (list)
            list->forgetNode(this, closing);
        // An own timeline leaves the player's registry, chains and
        // queues; it is deleted once no other node points at it. The movie
        // root's timeline is the player's: during a collection it may
        // already be gone, so it is left alone then.
        NodeTimeline* timeline = m_ownsTimeline || m_sharesTimeline || !(m_gc && m_gc->isCollecting()) ? m_timeline : nullptr;
        if (timeline) {
            // A shared timeline can outlive this node, so its pointer back must go, but only if it
            // names this node and not another one.
            if (timeline->displayNode() == this && !timeline->isMovieRoot())
                timeline->setDisplayNode(nullptr);
            if (m_ownsTimeline) {
                // The list's registry is preferred, with the player's as fallback. The timeline
                // has to leave it before it can be deleted, or the registry would keep a dead
                // pointer.
                TimelineRegistry* registry = list ? list->timelineRegistry() : nullptr;
                if (!registry && m_player)
                    registry = displayTreeOf(*m_player).timelines;
                if (registry)
                    registry->forgetTimeline(timeline);
                // While sharers remain the timeline lives on, and the last of them deletes it
                // through dropSharer.
                if (timeline->dropOwner())
                    delete timeline;
            } else if (m_sharesTimeline && timeline->dropSharer()) {
                delete timeline;
            }
        }
        m_timeline = nullptr;
        m_ownsTimeline = false;
        m_sharesTimeline = false;
        // The node's script object names no node from here on.
        m_legacyTimeline.reset();
        if (hasPrivateAux() && m_aux->bitmapCore) {
            delete m_aux->bitmapCore;
            privateAux().bitmapCore = nullptr;
        }
        if (hasPrivateAux() && m_aux->timelineVideo) {
            m_aux->timelineVideo->release();
            privateAux().timelineVideo = nullptr;
        }
    }
    // An owned character, then what the private record owns.
    if ((m_flags & kOwnsCharacter) && m_character) {
        // The character frees its data with the player's help before it is deleted itself; a
        // character the node does not own is merely forgotten below.
        m_character->freeData(m_player);
        delete m_character;
    }
    m_character = nullptr;
    m_characterType = -1;
    m_flags &= ~kOwnsCharacter;
    if (hasPrivateAux()) {
        SObjectAuxiliaryData& aux = privateAux();
        // The path goes to std::free, so whoever calls setDropTargetPath must pass memory from
        // malloc.
        std::free(aux.dropTargetPath);
        aux.dropTargetPath = nullptr;
        if (aux.cacheSurface) {
            aux.cacheSurface->release();
            aux.cacheSurface = nullptr;
        }
        delete aux.cacheAsBitmap;
        aux.cacheAsBitmap = nullptr;
        delete aux.projection;
        aux.projection = nullptr;
        delete aux.drawingList;
        aux.drawingList = nullptr;
        delete aux.glyphSelection;
        aux.glyphSelection = nullptr;
        delete aux.blendShader;
        aux.blendShader = nullptr;
    }
    setSurface(nullptr);
    // Comes after everything that reads the private record; from here on m_aux is the shared
    // default again, so getters still work on a released node.
    dropPrivateAux();
    // The script object detaches, except while collecting: a finalized
    // node's script object is dying too.
    if (NodeScriptHooks* hooks = scriptHooks(); hooks && !(m_gc && (m_gc->isCollecting() || m_gc->isDestroying())) && hooks->scriptObject(this))
        hooks->detachScriptObject(this);
}

// ---- Auxiliary record ----

void SObject::ensurePrivateAuxData()
{
    // A new record starts with the same default values as the shared one, so nothing needs copying
    // across.
    if (!hasPrivateAux())
        m_aux = new SObjectAuxiliaryData();
}

SObjectAuxiliaryData& SObject::privateAux()
{
    ensurePrivateAuxData();
    // The cast only lifts the const of the pointer's type: after the call above the record is the
    // node's own, never the shared one.
    return *const_cast<SObjectAuxiliaryData*>(m_aux);
}

void SObject::dropPrivateAux()
{
    if (!hasPrivateAux())
        return;
    delete m_aux;
    m_aux = &SObjectAuxiliaryData::sharedDefault();
}

void SObject::setMaskPartner(SObject* partner)
{
    if (m_aux->maskPartner == partner)
        return;
    // Sets this node's side alone; the partner's link back and the kIsMask flag are left to the
    // caller.
    storeNode(&privateAux().maskPartner, partner);
}

void SObject::setPlacementLink(SObject* link)
{
    if (m_aux->placementLink == link)
        return;
    storeNode(&privateAux().placementLink, link);
}

void SObject::setDropTarget(SObject* target)
{
    if (m_aux->dropTarget == target)
        return;
    storeNode(&privateAux().dropTarget, target);
}

void SObject::setBitmapCore(render::SBitmapCore* core)
{
    if (m_aux->bitmapCore != core)
        privateAux().bitmapCore = core;
}

void SObject::setDropTargetPath(char* path)
{
    if (m_aux->dropTargetPath != path)
        privateAux().dropTargetPath = path;
}

void SObject::setCacheSurface(RenderSurface* surface)
{
    if (m_aux->cacheSurface == surface)
        return;
    SObjectAuxiliaryData& aux = privateAux();
    if (surface)
        surface->retain();
    if (aux.cacheSurface)
        aux.cacheSurface->release();
    aux.cacheSurface = surface;
}

void SObject::setCacheAsBitmapMatrix(const render::MATRIX* matrix)
{
    // A matrix is kept in float form; one with the same linear part only
    // moves the translation and changes nothing else.
    if (matrix) {
        // toFloat converts in place, so it works on a copy and leaves the caller's matrix as it
        // was.
        render::MATRIX copy = *matrix;
        render::MATRIX::toFloat(copy);
        CacheAsBitmapRecord* record = m_aux->cacheAsBitmap;
        // Compares a to d exactly, without a tolerance: moving by 10 pixels returns here, while
        // scaling from 1.0 to 1.001 goes on to the repaint.
        if (record && record->matrix.fl.a == copy.fl.a && record->matrix.fl.b == copy.fl.b && record->matrix.fl.c == copy.fl.c
            && record->matrix.fl.d == copy.fl.d) {
            record->matrix = copy;
            return;
        }
        if (!record)
            record = privateAux().cacheAsBitmap = new CacheAsBitmapRecord();
        record->matrix = copy;
    } else {
        // No matrix: the record goes. (Script peers, and with them the scale-dependent lists, join
        // with the display script classes.)
        if (!m_aux->cacheAsBitmap)
            return;
        delete m_aux->cacheAsBitmap;
        privateAux().cacheAsBitmap = nullptr;
    }
    // A cached surface repaints.
    if (m_aux->cacheSurface) {
        modify(kChanged);
        m_aux->cacheSurface->setRepaint(true);
    }
}

namespace {
// Needs only operator== from the types compared.
template<class T, class U>
bool differs(const T& stored, const U& value) { return !(stored == value); }
}

void SObject::setTabIndex(int32_t index)
{
    if (differs(m_aux->tabIndex, index))
        privateAux().tabIndex = index;
}

void SObject::setColorTransform(const render::ColorTransform& ct)
{
    const render::ColorTransform& old = m_aux->colorTransform;
    // Equal words under a different kind still count as a change.
    bool same = old.kind == ct.kind && std::equal(std::begin(old.words), std::end(old.words), std::begin(ct.words));
    if (!same)
        privateAux().colorTransform = ct;
}

void SObject::setScale9Grid(const render::SRECT& grid)
{
    if (differs(m_aux->scale9Grid, grid))
        privateAux().scale9Grid = grid;
}

void SObject::setTimelineVideo(render::ExternalFrameSource* source)
{
    if (m_aux->timelineVideo == source)
        return;
    // The node holds one reference of its own, taken before the old source's is given back.
    if (source)
        source->retain();
    if (m_aux->timelineVideo)
        m_aux->timelineVideo->release();
    privateAux().timelineVideo = source;
}

void SObject::setVideoFrame(uint16_t frame)
{
    if (differs(m_aux->videoFrame, frame))
        privateAux().videoFrame = frame;
}

void SObject::setClipDepth(uint16_t depth)
{
    if (differs(m_aux->clipDepth, depth))
        privateAux().clipDepth = depth;
}

void SObject::setBlendMode(uint8_t mode)
{
    if (differs(m_aux->blendMode, mode))
        privateAux().blendMode = mode;
}

void SObject::setBlendShaderInstances(std::unique_ptr<render::BlendShaderInstance> instances)
{
    // Null drops the instances; a node that has none stays on the shared record.
    if (!m_aux->blendShader && !instances)
        return;
    SObjectAuxiliaryData& aux = privateAux();
    delete aux.blendShader;
    aux.blendShader = instances.release();
}

void SObject::setRatio(uint16_t ratio)
{
    if (differs(m_aux->ratio, ratio))
        privateAux().ratio = ratio;
}

void SObject::setFocusRect(int32_t option)
{
    if (focusRectOption() == option)
        return;
    // The option takes the two lowest bits and the others are kept: 0x0D with option 2 gives 0x0E.
    privateAux().optionBits = uint8_t((m_aux->optionBits & ~3) | (option & 3));
}

void SObject::setOptionBit(uint8_t bit, bool on)
{
    // The whole byte is worked out first, so setting a bit that is already set allocates nothing.
    const uint8_t bits = on ? uint8_t(m_aux->optionBits | bit) : uint8_t(m_aux->optionBits & ~bit);
    if (differs(m_aux->optionBits, bits))
        privateAux().optionBits = bits;
}

void SObject::setSmoothChildBitmaps(bool on) { setOptionBit(SObjectAuxiliaryData::kSmoothChildBitmaps, on); }

void SObject::setRootLocked(bool on) { setOptionBit(SObjectAuxiliaryData::kRootLock, on); }

} // namespace coreplayer
