// The tree queries and script's re-parenting of a display node.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeEvents.h"
#include "player/display/surface/RenderSurface.h"

#include <algorithm>

namespace coreplayer {

bool SObject::isDescendantOf(const SObject* other) const
{
    for (const SObject* n = this; n; n = n->m_parent) {
        if (n == other)
            return true;
    }
    return false;
}

bool SObject::isOnStage() const
{
    const SObject* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->isListRoot();
}

bool SObject::isListRoot() const
{
    const DisplayList* list = getDisplayList();
    return list && list->root() == this;
}

bool SObject::usesFloatMatrices() const
{
    return m_matrix.isFloat() || (m_player && displayTreeOf(*m_player).floatMatrices);
}

void SObject::moveToRemovedDepth(SObject* parent, SObject* node)
{
    node->m_depth = ~node->m_depth;
    if (!parent)
        return;
    if (!(node->m_flags & kDetached))
        parent->unlinkChild(node);
    NodeLink link = NodeLink::firstChildOf(parent);
    while (SObject* c = link.get()) {
        if (c->m_depth >= node->m_depth)
            break;
        link = NodeLink::nextOf(c);
    }
    node->storeNode(&node->m_nextSibling, link.get());
    link.set(node);
    node->storeNode(&node->m_parent, parent);
    node->m_flags &= ~kDetached;
    parent->invalidateChildArray();
}

void SObject::countSubtree(int32_t& a, int32_t& b) const
{
    a = 0;
    b = 0;
    for (const SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        int32_t ca, cb;
        c->countSubtree(ca, cb);
        a += ca;
        b += cb;
    }
    if (NodeScriptHooks* hooks = scriptHooks(); hooks && hooks->scriptObject(this)) {
        int32_t oa = 0, ob = 0;
        hooks->counters(this, oa, ob);
        a += oa;
        b += ob;
    }
}

SObject* SObject::seekRebuildParent() const
{
    if (DisplayList* list = getDisplayList(); list && list->rebuildDepth(0) > 0)
        return list->rebuildTop(0);
    if (m_player) {
        if (DisplayList* root = displayTreeOf(*m_player).rootList; root && root->rebuildDepth(1) > 0)
            return root->rebuildTop(1);
    }
    return nullptr;
}

namespace {

// The levels of 'node's subtree below it (0 for a leaf), counted no
// further than 'cap': the walk ends once a node at 'cap' is found. Walked
// through the links, without recursion.
int32_t subtreeHeight(const SObject* node, int32_t cap)
{
    int32_t level = 0, deepest = 0;
    const SObject* n = node;
    for (;;) {
        if (n->firstChild() && level < cap) {
            n = n->firstChild();
            deepest = std::max(deepest, ++level);
            if (deepest == cap)
                return deepest;
            continue;
        }
        while (n != node && !n->nextSibling()) {
            n = n->parent();
            --level;
        }
        if (n == node)
            return deepest;
        n = n->nextSibling();
    }
}

// Why 'node' may not move under 'parent': the parent lies in its subtree,
// or a node of the subtree would end under more than the nesting limit's
// ancestors (the walks over the tree recurse once a level).
TreeEdit refusedMove(const SObject* node, const SObject* parent)
{
    int32_t ancestors = 0;
    for (const SObject* a = parent; a; a = a->parent()) {
        if (a == node)
            return TreeEdit::kChildOfOwnSubtree;
        ++ancestors;
    }
    const int32_t room = DisplayList::kMaxSpriteNesting - ancestors;
    return room < 0 || subtreeHeight(node, room + 1) > room ? TreeEdit::kNestedTooDeep : TreeEdit::kDone;
}

void addTotals(DisplayList* list, const SObject* node, int32_t sign)
{
    if (!list)
        return;
    int32_t a, b;
    node->countSubtree(a, b);
    list->addSubtreeTotals(sign * a, sign * b);
}

}

TreeEdit SObject::addToParentAt(SObject* parent, int32_t index, bool dispatch)
{
    // A parent inside the node's own subtree (the node itself included), or
    // too deep a tree, is refused before anything is sent or unlinked.
    if (const TreeEdit refused = refusedMove(this, parent); refused != TreeEdit::kDone)
        return refused;
    // A node leaves its old parent first, with removal events when the parent changes.
    if (m_parent) {
        if (m_parent != parent && dispatch && hasScriptObject(this)) {
            if (!dispatchRemoval(this))
                return TreeEdit::kContentAborted;
            // Listeners may have moved either node meanwhile, or had the
            // timeline remove one of them for good.
            if (m_released || parent->m_released)
                return TreeEdit::kDone;
            if (const TreeEdit refused = refusedMove(this, parent); refused != TreeEdit::kDone)
                return refused;
        }
    }
    // Read after the events: a listener's removal already took the subtree's totals.
    DisplayList* const oldList = getDisplayList();
    if (SObject* old = m_parent) {
        if (!old->unlinkChild(this)) {
            // A node whose removal is sending its events is already out of
            // the list; anything else means the tree is inconsistent.
            if (!(m_flags & kDetached)) {
                if (m_player)
                    abortContent(*m_player);
                return TreeEdit::kContentAborted;
            }
        }
        old->markChildListChanged(-1);
        DisplayList::invalidateSubtree(this);
    }
    DisplayList* const newList = parent->getDisplayList();
    if (oldList != newList)
        addTotals(oldList, this, -1);
    // The link at the index.
    NodeLink link = NodeLink::firstChildOf(parent);
    if (parent->childArrayValid() && index > 0 && index <= parent->m_childCount) {
        link = NodeLink::nextOf(parent->childAt(index - 1));
    } else {
        for (int32_t i = 0; i < index && link.get(); ++i)
            link = NodeLink::nextOf(link.get());
    }
    // Link the node in.
    storeNode(&m_nextSibling, link.get());
    link.set(this);
    storeNode(&m_parent, parent);
    m_flags &= ~kDetached;
    m_depth = kScriptDepth;
    DisplayList::relinkSubtree(this, newList);
    if (oldList != newList)
        addTotals(newList, this, 1);
    modify(kChanged);
    m_flags |= kAreaChanged | kScriptMoved;
    if (!m_nextSibling && parent->childArrayValid() && parent->m_childCount > 0)
        parent->appendToChildArray(this);
    else
        parent->markChildListChanged(1);
    parent->propagateChildChanged();
    parent->m_flags |= kChildChanged;
    // Added events; a shape made by script runs in its parent's timeline.
    NodeScriptHooks* hooks = scriptHooks();
    if (hooks && hooks->scriptObject(this) && hooks->isShape(this))
        setScriptThread(parent->timeline());
    if (dispatch && hooks && hooks->scriptObject(this)) {
        if (!dispatchNodeEvent(this, NodeEvent::Added, true))
            return TreeEdit::kContentAborted;
        if (isOnStage()) {
            hooks->attachSubtreeListeners(this);
            if (!dispatchToSubtree(this, NodeEvent::AddedToStage))
                return TreeEdit::kContentAborted;
        }
    }
    return TreeEdit::kDone;
}

} // namespace coreplayer
