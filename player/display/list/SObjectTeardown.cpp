// Tearing down a node's children: for an unload, for a delete (with a keep
// list), and re-pointing a subtree at another display list.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

namespace {

// What every child leaving 'parent' gets: its last drawn area repainted and
// the display list's tracking of it dropped.
void childLeaves(SObject* parent, SObject* child)
{
    DisplayList::invalidateLastArea(child);
    if (DisplayList* list = parent->getDisplayList())
        list->forgetTrackedNode(child);
}

// Out of every list, then torn down.
void discard(SObject* child)
{
    child->setNextSibling(nullptr);
    child->setParent(nullptr);
    child->setFlags(SObject::kDetached);
    child->release();
}

}

TimelineRegistry* SObject::timelineRegistry() const
{
    if (DisplayList* list = getDisplayList(); list && list->timelineRegistry())
        return list->timelineRegistry();
    return m_player ? displayTreeOf(*m_player).timelines : nullptr;
}

bool SObject::unloadChildren()
{
    bool staying = false;
    SObject* lastKept = nullptr;
    for (SObject* c = m_firstChild; c;) {
        SObject* next = c->m_nextSibling;
        const bool below = c->unloadChildren();
        staying = staying || below;
        childLeaves(this, c);
        bool keep;
        if (kinds::isSprite(c->characterType())) {
            // A sprite stays while its unload events run; else it runs them now.
            NodeTimeline* timeline = c->timeline();
            if (timeline && (timeline->stateFlags() & NodeTimeline::kUnloadStarted)) {
                keep = true;
            } else {
                bool ran = false;
                if (timeline) {
                    ran = timeline->handleClipEvent(clipevents::kUnload);
                    if (TimelineRegistry* registry = c->timelineRegistry())
                        registry->dropClipEvents(timeline, ran);
                    timeline->setStateFlags(NodeTimeline::kUnloadStarted);
                }
                keep = staying || ran;
            }
        } else {
            // A text field stays when something below it stays.
            keep = staying && kinds::isTextField(c->characterType()) && below;
        }
        // Kept children stay linked; the rest are discarded.
        if (keep) {
            staying = true;
            lastKept = c;
        } else {
            (lastKept ? NodeLink::nextOf(lastKept) : NodeLink::firstChildOf(this)).set(next);
            setPlacementLink(m_firstChild);
            discard(c);
        }
        c = next;
    }
    m_flags |= kChildListChanged;
    m_childCount = 0;
    return staying;
}

void SObject::deleteChildren(KKgc::GCList<SObject>* keep, bool releaseOnly)
{
    SObject* c = m_firstChild;
    storeNode(&m_firstChild, nullptr);
    // Kept children are only unlinked; release stands for delete, the
    // collector reclaiming the memory.
    (void)releaseOnly;
    while (c) {
        SObject* next = c->m_nextSibling;
        if (keep && keep->indexOf(c) >= 0) {
            c->setNextSibling(nullptr);
            c->setParent(nullptr);
            c->setFlags(kDetached);
        } else {
            c->deleteChildren(keep, releaseOnly);
            childLeaves(this, c);
            discard(c);
        }
        c = next;
    }
    m_flags |= kChildListChanged;
    m_childCount = 0;
}

void SObject::setSubtreeDisplayList(DisplayList* list)
{
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->setSubtreeDisplayList(list);
    bool changed = false;
    if (RenderSurface* own = m_aux->cacheSurface; own && own->owner() != list) {
        own->setOwner(list);
        changed = true;
    }
    // Only the node's own timeline: a shared one is its parent's.
    if (m_timeline && m_timeline->displayNode() == this && m_timeline->displayList() != list) {
        m_timeline->attachDisplayList(list);
        changed = true;
    }
    if (changed)
        freeCache();
}

} // namespace coreplayer
