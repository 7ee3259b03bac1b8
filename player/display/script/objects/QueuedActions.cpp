/*
 * Gathers display nodes in three lists without duplicates and drains them in one call: script
 * objects are made first, frame scripts run between two broadcasts, and movie roots are told last.
 * The construction and frame lists are moved in tree order to a local rooted list before their
 * scripts run, so whatever a script queues forms a new batch. Constructions queued by a frame
 * script are taken right after it, while frame scripts queued then wait for another call. Since
 * any script may abort the content or release a node, both are tested again between steps.
 */
#include "player/display/script/objects/QueuedActions.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/NodeEvents.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/MovieClipObject.h"
#include "player/display/script/objects/TimelineChildren.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"

#include <unordered_set>
#include <vector>

namespace coreplayer {

namespace {

// The test handed to broadcastFrameLabel. The frame counts from 1, as rootFrame gives it, and a
// dispatcher that is not a FrameLabelObject never matches.
bool namesFrame(EventDispatcherObject* label, int32_t frame)
{
    auto* frameLabel = dynamic_cast<FrameLabelObject*>(label);
    return frameLabel && frameLabel->clipFrame() == frame;
}

// The main timeline's current frame counted from 1 (the first movie root
// at or under the list's root); 0 when there is none.
int32_t rootFrame(DisplayList& list)
{
    SObject* root = list.root();
    // Tests the root, then its direct children: the step from the root goes down once and later
    // steps only sideways, so deeper nodes are not reached.
    for (SObject* node = root; node; node = node == root ? root->firstChild() : node->nextSibling()) {
        auto* thread = dynamic_cast<ScriptThread*>(node->timeline());
        if (thread && thread->isMovieRoot())
            return thread->currentFrame() + 1;
    }
    return 0;
}

} // namespace

// m_root spans the storage of m_lists, which keeps queued nodes reachable. The lists are filled in
// before the core learns of this phase, because the queueing methods dereference them without a
// check.
QueuedActions::QueuedActions(PlayerOxmCore& core, CorePlayer& player)
    : m_core(core)
    , m_player(player)
    , m_root(gcOf(player), &m_lists, sizeof m_lists)
{
    m_lists.construction.emplace(gcOf(player), 0);
    m_lists.frames.emplace(gcOf(player), 0);
    m_lists.roots.emplace(gcOf(player), 0);
    m_core.setQueuedActionsPhase(this);
}

QueuedActions::~QueuedActions()
{
    // Cleared only while it still points here, so that a phase installed later stays in place.
    if (m_core.queuedActionsPhase() == this)
        m_core.setQueuedActionsPhase(nullptr);
    m_lists.construction.reset();
    m_lists.frames.reset();
    m_lists.roots.reset();
}

// Null and already queued nodes are ignored. Whether the node has a script waiting is not asked
// here but when the frame queue runs.
void QueuedActions::queueFrameConstructed(SObject* node)
{
    if (node && m_lists.frames->indexOf(node) < 0)
        m_lists.frames->add(node);
}

bool QueuedActions::hasFrameWork(SObject* node)
{
    DisplayObject* object = node ? DisplayObject::ofNode(node) : nullptr;
    return object && object->hasFrameScriptNow();
}

void QueuedActions::queueForConstruction(SObject* node)
{
    if (node && m_lists.construction->indexOf(node) < 0)
        m_lists.construction->add(node);
}

bool QueuedActions::announceConstructed(SObject* node)
{
    if (!dispatchNodeEvent(node, NodeEvent::Added, true))
        return false;
    // Asked after "added" went out, so it sees where the listeners left the node. Off the stage
    // the announcement ends here and still counts as a success.
    if (!node->isOnStage())
        return true;
    if (NodeScriptHooks* hooks = scriptHooksOf(node))
        hooks->attachSubtreeListeners(node);
    return dispatchNodeEvent(node, NodeEvent::AddedToStage, false);
}

// constructNode passes every node it made, and those that are not their own movie root drop out
// here.
void QueuedActions::rootConstructed(SObject* node)
{
    if (node && DisplayObject::movieRootNode(node) == node && m_lists.roots->indexOf(node) < 0)
        m_lists.roots->add(node);
}

// Splits the init queue: an entry with a timeline, no action data and a TV3 node goes to
// construction. The others go back in their old order, except cleared ones, which are dropped.
void QueuedActions::takeInitQueue()
{
    TimelineRegistry* registry = displayTreeOf(m_player).timelines;
    if (!registry)
        return;
    ActionList& init = registry->queues[TimelineRegistry::kInitQueue];
    std::vector<ActionEntry> kept;
    for (size_t i = 0; i < init.size(); ++i) {
        const ActionEntry& entry = init.at(i);
        auto* timeline = static_cast<NodeTimeline*>(entry.timeline);
        SObject* node = timeline && !entry.actionData ? timeline->displayNode() : nullptr;
        if (node && node->isTv3())
            queueForConstruction(node);
        else if (!entry.isClear())
            kept.push_back(entry);
    }
    // Cleared only after the loop, since 'entry' refers into the queue; the kept entries are
    // copies.
    init.clear();
    for (const ActionEntry& entry : kept)
        init.push(entry);
}

// 'out' must be empty on entry, because everything in it before the walk is removed at the end. If
// a child C was queued before its parent A, the list C, A comes out as A, C.
void QueuedActions::inTreeOrder(KKgc::GCList<SObject>& list, KKgc::GCList<SObject>& out)
{
    // The nodes, the tops of the trees they lie in, and every node on a path
    // from a top down to one of them: the walk goes down those paths only,
    // so a node queued in a large tree costs its depth, not the tree.
    std::unordered_set<const SObject*> marked;
    std::unordered_set<const SObject*> onPath;
    std::vector<SObject*> tops;
    for (uint32_t i = 0; i < list.length(); ++i) {
        SObject* node = list.get(i);
        marked.insert(node);
        SObject* top = node;
        onPath.insert(node);
        while (top->parent()) {
            top = top->parent();
            onPath.insert(top);
        }
        bool seen = false;
        for (SObject* t : tops)
            seen = seen || t == top;
        if (!seen) {
            tops.push_back(top);
            out.add(top);   // rooted while the walk runs; taken out below
        }
    }
    const uint32_t topCount = out.length();
    // Depth first, a node before its children, children in list order.
    std::vector<SObject*> stack;
    std::vector<SObject*> children;
    for (SObject* top : tops) {
        stack.push_back(top);
        while (!stack.empty()) {
            SObject* node = stack.back();
            stack.pop_back();
            // Erasing the mark lets a node come out once even if it was listed twice.
            if (marked.erase(node))
                out.add(node);
            children.clear();
            for (SObject* c = node->firstChild(); c; c = c->nextSibling())
                if (onPath.count(c))
                    children.push_back(c);
            // Pushed in reverse because the stack gives back the last one first: for children a
            // and b, a and its whole subtree come out before b.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    // The tops fill the first topCount slots. A top that was itself queued was added a second time
    // by the walk, and that entry stays.
    for (uint32_t i = 0; i < topCount; ++i)
        out.removeAt(0);
    list.clear();
}

void QueuedActions::constructNode(SObject* node)
{
    // Scripts run for earlier nodes of the batch may have aborted the content, released this node
    // or caused its object to be made already.
    if (isContentAborted(m_player) || node->displayObject() || node->released())
        return;
    if (!showFirstFrameForConstruction(node) || isContentAborted(m_player))
        return;
    DisplayObject* made = constructTimelineChild(m_core, node);
    if (!made)
        return;
    rootConstructed(node);
    if (!announceConstructed(node) || node->released())
        return;
    SObject* parent = node->parent();
    DisplayObject* parentObject = parent ? DisplayObject::ofNode(parent) : nullptr;
    // Only a name given by the content becomes a property of the parent; generated and empty names
    // do not.
    if (!parentObject || (node->flags() & SObject::kGeneratedName) || node->name().empty())
        return;
    qorex::String* name = m_core.strings().internStringUTF8(node->name().data(), int32_t(node->name().size()));
    if (!name)
        return;
    PlayerToplevel* top = parentObject->playerToplevel();
    qorex::ExceptionFrame frame(&m_core);
    try {
        // Setting the property can run script. An exception is reported here, so the remaining
        // nodes of the batch are still constructed.
        top->setPublicProperty(parentObject->atom(), name, made->atom());
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        m_core.handleUncaughtExceptionIn(m_core.errors().pendingException(), top);
    }
}

void QueuedActions::constructWaiting()
{
    takeInitQueue();
    // Nodes placed while their parent's object was being constructed.
    if (auto* hooks = dynamic_cast<NodeEventHooks*>(displayTreeOf(m_player).scriptHooks))
        hooks->takeWaiting(*m_lists.construction);
    if (!m_lists.construction->length())
        return;
    KKgc::GCList<SObject> order(gcOf(m_player), 0);
    KKgc::GCRoot root(gcOf(m_player), &order, sizeof order);
    inTreeOrder(*m_lists.construction, order);
    // New nodes queued by these constructors go to m_lists.construction, not to 'order', and wait
    // for the next call of this method.
    for (uint32_t i = 0; i < order.length(); ++i)
        constructNode(order.get(i));
}

void QueuedActions::executeQueuedActions()
{
    if (m_core.verifyErrorSeen() || isContentAborted(m_player))
        return;
    // Construction.
    constructWaiting();
    DisplayList* list = displayTreeOf(m_player).rootList;
    // The frameConstructed broadcast, then the labels of the root clip's frame.
    if (list) {
        broadcastFrameConstructed(&m_core, *list);
        // Frame 0 means there is no movie root, and then no label is broadcast.
        if (int32_t frame = rootFrame(*list))
            broadcastFrameLabel(&m_core, *list, frame, &namesFrame);
    }
    // The frame queue.
    if (m_lists.frames->length()) {
        KKgc::GCList<SObject> order(gcOf(m_player), 0);
        KKgc::GCRoot root(gcOf(m_player), &order, sizeof order);
        // Only the nodes whose objects have a script waiting take part.
        for (uint32_t i = m_lists.frames->length(); i-- > 0;) {
            // The index runs downwards so that a removal does not shift entries still to be looked
            // at.
            DisplayObject* object = DisplayObject::ofNode(m_lists.frames->get(i));
            if (!object || !object->hasFrameScriptNow())
                m_lists.frames->removeAt(i);
        }
        inTreeOrder(*m_lists.frames, order);
        for (uint32_t i = 0; i < order.length() && !isContentAborted(m_player); ++i) {
            SObject* node = order.get(i);
            DisplayObject* object = DisplayObject::ofNode(node);
            NodeTimeline* timeline = node->timeline();
            // Looked up again for each node, as a script that ran before it may have released it
            // or taken its object or timeline.
            if (!object || !timeline || node->released())
                continue;
            auto* thread = dynamic_cast<ScriptThread*>(timeline);
            object->runFrameScript(thread ? thread->currentFrame() : -1);
            object->runDeferredGoto();
            // Taken before the next node's turn, so its script already finds the objects this one
            // caused to be placed.
            constructWaiting();
        }
    }
    // The exitFrame broadcast.
    if (list)
        broadcastExitFrame(&m_core, *list);
    // The roots' "init".
    while (m_lists.roots->length()) {
        SObject* root = m_lists.roots->get(0);
        // Removed before the call, so a phase started from within it does not announce the same
        // root again. Roots added meanwhile are still reached by the loop, and after an abort the
        // list is emptied without further calls.
        m_lists.roots->removeAt(0);
        if (root->released() || isContentAborted(m_player))
            continue;
        qorex::ExceptionFrame frame(&m_core);
        try {
            DisplayObject::rootReady(root);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            DisplayObject* object = DisplayObject::ofNode(root);
            m_core.handleUncaughtExceptionIn(m_core.errors().pendingException(), object ? object->playerToplevel() : nullptr);
        }
    }
}

} // namespace coreplayer
