// Nodes leaving their child lists: the timeline's removal (with the unload
// deferral of legacy clips), script's removal, depth swaps, and the repaint
// and tracking clean-up they share.

#include "player/display/list/DisplayList.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/TreeWatch.h"
#include "player/display/list/NodeEvents.h"
#include "player/display/list/SObject.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <vector>

namespace coreplayer {

namespace {

// The area a drawn node covered: its own cache's when it draws through one.
const SubsampleRect& drawnArea(const SObject* node)
{
    const RenderSurface* own = node->aux().cacheSurface;
    return own ? own->lastDrawnArea() : node->drawnBounds;
}

// Repaints where 'node' drew 'area' on its surface (and where the filters
// above it spread it).
void repaint(const SObject* node, const SubsampleRect& area)
{
    RenderSurface* surface = node->surface();
    if (surface && !area.isEmpty())
        surface->invalidateRect(node->reachOnSurface(area), RenderSurface::kGrowMode);
}

// Whether 'node' is in 'record's subtree.
bool tracksInto(const ButtonTrackingRecord& record, const SObject* subtree)
{
    SObject* tracked = record.trackedNode();
    return tracked && tracked->isDescendantOf(subtree);
}

// Puts the chain of 'parent' back together from 'nodes'.
void relinkChain(SObject* parent, const std::vector<SObject*>& nodes)
{
    NodeLink link = NodeLink::firstChildOf(parent);
    for (SObject* n : nodes) {
        link.set(n);
        n->setParent(parent);
        link = NodeLink::nextOf(n);
    }
    link.set(nullptr);
    parent->invalidateChildArray();
}

std::vector<SObject*> chainOf(SObject* parent)
{
    std::vector<SObject*> nodes;
    for (SObject* c = parent->firstChild(); c; c = c->nextSibling())
        nodes.push_back(c);
    return nodes;
}

// A node that is out of every list for good: its counters leave the
// totals of the list it drew into, and its subtree draws nowhere.
void leaveDisplayList(SObject* node)
{
    if (DisplayList* list = node->getDisplayList()) {
        int32_t a, b;
        node->countSubtree(a, b);
        list->addSubtreeTotals(-a, -b);
    }
    DisplayList::relinkSubtree(node, nullptr);
}

// Gives a node that changed parents the drawing surfaces of its new place;
// its counters follow it when that is another list.
void relinkMoved(SObject* node)
{
    DisplayList* before = node->getDisplayList();
    DisplayList* after = node->parent()->getDisplayList();
    int32_t a = 0, b = 0;
    if (before != after)
        node->countSubtree(a, b);
    if (before)
        before->addSubtreeTotals(-a, -b);
    DisplayList::relinkSubtree(node, after);
    if (after)
        after->addSubtreeTotals(a, b);
}

void setDepthEverywhere(SObject* node, int32_t depth)
{
    node->setDepth(depth);
    if (NodeTimeline* timeline = node->timeline(); timeline && timeline->displayNode() == node)
        timeline->setDepth(depth);
}

}

// ---- Shared steps ----

void DisplayList::invalidateLastArea(SObject* node)
{
    if (node->flags() & SObject::kRendered)
        repaint(node, drawnArea(node));
}

void DisplayList::invalidateSubtree(SObject* node)
{
    if (node->flags() & SObject::kRendered) {
        if (RenderSurface* own = node->aux().cacheSurface) {
            repaint(node, own->lastDrawnArea());
            return;
        }
        repaint(node, node->drawnBounds);
    }
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        invalidateSubtree(c);
}

void DisplayList::forgetTrackedNode(SObject* node)
{
    if (m_roots.focusButton.trackedNode() == node)
        m_roots.focusButton.tracked = nullptr;
    if (m_roots.pointerButton.trackedNode() == node)
        m_roots.pointerButton.tracked = nullptr;
    if (m_roots.hitTestResult == node)
        clearHitTestCache();
}

bool DisplayList::canReleaseSubtree(const SObject* node)
{
    if (node->flags() & SObject::kKeepAlive)
        return false;
    if (NodeScriptHooks* hooks = node->scriptHooks(); hooks && hooks->scriptObject(node) && !hooks->releasable(node))
        return false;
    for (const SObject* c = node->firstChild(); c; c = c->nextSibling()) {
        if (!canReleaseSubtree(c))
            return false;
    }
    return true;
}

void DisplayList::refreshFocusRect(SObject* node)
{
    if (m_focusRect.isEmpty())
        return;
    if (!node)
        node = m_roots.focusButton.trackedNode();
    if (node && !node->drawnBounds.isEmpty()) {
        // Device bounds back to stage twips are the render walk's; repaint
        // the node's last area with the rectangle's border.
        render::SRECT area = node->drawnBounds.r;
        render::SRECT::inflate(area, kFocusBorderPixels * antialiasFactor());
        invalidateRect(area);
    }
    render::SRECT old;
    render::MATRIX::transformRect(m_stageMatrix, m_focusRect, old);
    render::SRECT::inflate(old, kFocusBorderPixels * antialiasFactor());
    invalidateRect(old);
}

// ---- Timeline removal ----

SObject* DisplayList::removeObject(CorePlayer* player, SObject* parent, int32_t depth, NodeTimeline* timeline)
{
    // The child at the depth, or the timeline's own.
    NodeLink link = NodeLink::firstChildOf(parent);
    SObject* child = link.get();
    for (; child; child = link.get()) {
        if (timeline ? child->timeline() == timeline : child->depth() >= depth)
            break;
        link = NodeLink::nextOf(child);
    }
    if (!child || child->depth() != depth)
        return nullptr;
    // A node already being removed stays.
    if (child->flags() & SObject::kBusy)
        return nullptr;
    child->setFlags(SObject::kBusy);
    if (removeNode(player, link, parent->getDisplayList()) == 1)
        return child;
    // A node kept outside every list loses its script object; one that
    // waits at its removed depth, or that a listener put back, keeps it.
    if (child->isTv3() && (child->flags() & SObject::kDetached)) {
        if (NodeScriptHooks* hooks = child->scriptHooks(); hooks && hooks->scriptObject(child))
            hooks->detachScriptObject(child);
        child->setParent(nullptr);
    }
    child->clearFlags(SObject::kBusy);
    return nullptr;
}

int32_t DisplayList::removeNode(CorePlayer* player, NodeLink link, DisplayList* list)
{
    SObject* node = link.get();
    if (!node)
        return 0;
    SObject* parent = node->parent();
    DisplayTreeState* tree = player ? &displayTreeOf(*player) : nullptr;
    // A sprite's unload events may defer its removal: it waits at its removed depth.
    NodeTimeline* timeline = node->timeline();
    if (kinds::isSprite(node->characterType()) && timeline && !(tree && tree->suppressUnload)) {
        if (timeline->stateFlags() & NodeTimeline::kUnloadStarted)
            return 0;
        bool pending = false;
        if (!node->isTv3()) {
            pending = node->unloadChildren();
            pending = timeline->handleClipEvent(clipevents::kUnload) || pending;
        }
        timeline->setStateFlags(NodeTimeline::kUnloadStarted);
        if (TimelineRegistry* registry = node->timelineRegistry())
            registry->dropClipEvents(timeline, pending);
        if (pending || (timeline->stateFlags() & NodeTimeline::kDeferRemoval)) {
            link.set(node->nextSibling());
            node->setNextSibling(nullptr);
            node->setFlags(SObject::kDetached);
            SObject::moveToRemovedDepth(parent, node);
            if (tree)
                tree->deferredRemovals = true;
            return 0;
        }
    }
    // Repaint the area it covered.
    if (node->flags() & SObject::kRendered) {
        repaint(node, drawnArea(node));
        if (node->surface())
            node->surface()->setCacheDirty(true);
    }
    node->propagateChildChanged();
    if (list) {
        list->requestFullUpdate();
        list->forgetTrackedNode(node);
    }
    // Unlink it.
    link.set(node->nextSibling());
    node->setNextSibling(nullptr);
    node->setFlags(SObject::kDetached);
    if (parent)
        parent->invalidateChildArray();
    // Release stands for delete: the collector reclaims the memory.
    if (!node->isTv3()) {
        if (tree && tree->treeWatch)
            tree->treeWatch->nodeRemoved(*node);
        leaveDisplayList(node);
        node->deleteChildren(nullptr, false);
        node->setParent(nullptr);
        node->release();
        return 1;
    }
    // Script-VM nodes: removal events first.
    invalidateSubtree(node);
    NodeScriptHooks* hooks = node->scriptHooks();
    // The parent link stays while the events bubble through it.
    const bool sent = !(hooks && hooks->scriptObject(node)) || dispatchRemoval(node);
    if (!(node->flags() & SObject::kDetached))
        return 0;   // a listener linked it in again
    node->setParent(nullptr);
    leaveDisplayList(node);
    if (!sent)
        return 0;
    if (hooks && hooks->scriptObject(node))
        hooks->detachScriptObject(node);
    // Released now if no script holds the subtree, unless a construction is pending outside a rebuild.
    const bool rebuilding = list && list->m_rebuildInProgress;
    if ((!(hooks && hooks->constructionPending()) || rebuilding) && canReleaseSubtree(node)) {
        if (hooks)
            hooks->forgetSubtree(node);
        node->deleteChildren(nullptr, rebuilding);
        node->release();
        return 1;
    }
    return 0;
}

// ---- Script removal ----

TreeEdit DisplayList::removeChildNode(CorePlayer* player, SObject* node, bool dispatch)
{
    if (!node || !node->parent())
        return TreeEdit::kDone;
    // A listener of the removal event removing the node again fails.
    if (node->flags() & SObject::kRemoving)
        return TreeEdit::kRemovalRecursion;
    node->setFlags(SObject::kRemoving);
    if (dispatch && hasScriptObject(node) && !dispatchRemoval(node)) {
        node->clearFlags(SObject::kRemoving);
        return TreeEdit::kContentAborted;
    }
    if (NodeScriptHooks* hooks = node->scriptHooks())
        hooks->subtreeLeaving(node);
    // Listeners may have moved the node: it leaves the list it is in now.
    SObject* parent = node->parent();
    std::optional<NodeLink> link = parent ? NodeLink::find(parent, node) : std::nullopt;
    if (link) {
        DisplayList* list = node->getDisplayList();
        node->modify(SObject::kChanged);
        node->setDepth(SObject::kScriptDepth);
        node->setFlags(SObject::kScriptMoved);
        link->set(node->nextSibling());
        parent->markChildListChanged(-1);
        RenderSurface* kept = nullptr;
        if (node->is3DRendered()) {
            kept = node->aux().cacheSurface;
            kept->setOwner(nullptr);
        }
        invalidateSubtree(node);
        node->setParent(nullptr);
        node->setNextSibling(nullptr);
        node->setFlags(SObject::kDetached);
        node->setSurface(kept);
        if (RenderSurface* own = node->aux().cacheSurface)
            own->setOwner(nullptr);
        for (SObject* c = node->firstChild(); c; c = c->nextSibling())
            relinkSubtree(c, nullptr);
        if (list) {
            if (SObject* focus = list->m_roots.focusForDrawing; focus && focus->isDescendantOf(node))
                list->setFocusRect(render::SRECT::empty(), nullptr);
            for (ButtonTrackingRecord* record : { &list->m_roots.focusButton, &list->m_roots.pointerButton }) {
                if (tracksInto(*record, node))
                    record->clear();
            }
            int32_t a, b;
            node->countSubtree(a, b);
            list->addSubtreeTotals(-a, -b);
        }
    }
    node->clearFlags(SObject::kRemoving);
    return TreeEdit::kDone;
}

// ---- Depth swaps ----

SObject* DisplayList::swapDepths(SObject* parentA, int32_t depthA, SObject* parentB, int32_t depthB)
{
    if (!parentA || !parentB || depthA == depthB)
        return parentB;
    auto firstAtOrAbove = [](SObject* parent, int32_t depth) {
        SObject* c = parent->firstChild();
        while (c && c->depth() < depth)
            c = c->nextSibling();
        return c;
    };
    SObject* a = firstAtOrAbove(parentA, depthA);
    SObject* b = firstAtOrAbove(parentB, depthB);
    const bool foundA = a && a->depth() == depthA, foundB = b && b->depth() == depthB;
    // A node cannot go below itself.
    if ((foundA && parentB->isDescendantOf(a)) || (foundA && foundB && parentA->isDescendantOf(b)))
        return parentB;
    if (foundA && foundB) {
        for (SObject* n : { a, b }) {
            n->modify(SObject::kChanged);
            n->setFlags(SObject::kScriptMoved | SObject::kAreaChanged);
        }
        setDepthEverywhere(a, depthB);
        setDepthEverywhere(b, depthA);
        std::vector<SObject*> chainA = chainOf(parentA);
        std::vector<SObject*> chainB = parentA == parentB ? std::vector<SObject*>() : chainOf(parentB);
        for (SObject*& n : chainA)
            n = n == a ? b : n == b ? a : n;
        for (SObject*& n : chainB)
            n = n == b ? a : n;
        relinkChain(parentA, chainA);
        if (parentA != parentB) {
            relinkChain(parentB, chainB);
            relinkMoved(a);
            relinkMoved(b);
        }
    } else if (foundA) {
        setDepthEverywhere(a, depthB);
        a->setFlags(SObject::kScriptMoved | SObject::kAreaChanged);
        parentA->unlinkChild(a);
        NodeLink link = NodeLink::firstChildOf(parentB);
        while (SObject* c = link.get()) {
            if (c->depth() >= depthB)
                break;
            link = NodeLink::nextOf(c);
        }
        a->setNextSibling(link.get());
        link.set(a);
        a->setParent(parentB);
        a->clearFlags(SObject::kDetached);
        relinkMoved(a);
    }
    parentA->invalidateChildArray();
    parentB->invalidateChildArray();
    return parentB;
}

} // namespace coreplayer
