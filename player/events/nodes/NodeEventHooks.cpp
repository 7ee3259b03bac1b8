/*
 * Answers the display tree's calls in three ways: questions about a node pass to m_answers or get
 * a fixed default, event calls look up the node's dispatcher object and send to it, and two queues
 * hold work for later. Nodes to construct collect until takeWaiting empties their queue, and
 * render states collect until sendQueuedRenderStates sends them. A script event for a node without
 * a dispatcher object is dropped. The collected pointers of both queues live in m_lists, which
 * m_root shows to the collector.
 */
#include "player/events/nodes/NodeEventHooks.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/hooks/ClipMemberPeer.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/display/list/DisplayList.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/legacystage/LegacyFocusNotices.h"
#include "player/events/legacystage/LegacyStageNatives.h"
#include "player/events/pointer/PointerInput.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

namespace {

int32_t typeIndexOf(NodeEvent event)
{
    switch (event) {
    case NodeEvent::Added:
        return eventtype::kAdded;
    case NodeEvent::AddedToStage:
        return eventtype::kAddedToStage;
    case NodeEvent::Removed:
        return eventtype::kRemoved;
    case NodeEvent::RemovedFromStage:
        return eventtype::kRemovedFromStage;
    }
    return eventtype::kAdded;
}

}

// m_lists is declared before m_root, so the memory the root covers exists when the root is made.
// The hooks are installed last because the tree can call them from then on, and
// queueForConstruction uses the waiting list without checking that it was made.
NodeEventHooks::NodeEventHooks(CorePlayer& player)
    : m_player(player)
    , m_root(gcOf(player), &m_lists, sizeof m_lists)
{
    m_lists.waiting.emplace(gcOf(player), 0);
    m_lists.renderTargets.emplace(gcOf(player), 0);
    displayTreeOf(m_player).scriptHooks = this;
}

NodeEventHooks::~NodeEventHooks()
{
    // Other hooks may have been installed since; clearing the pointer regardless would cut them
    // off.
    if (displayTreeOf(m_player).scriptHooks == this)
        displayTreeOf(m_player).scriptHooks = nullptr;
    // The lists are released while the root still covers them, as m_root is destroyed only after
    // this body.
    m_lists.waiting.reset();
    m_lists.renderTargets.reset();
}

// ---- Script display objects ----

const void* NodeEventHooks::scriptObject(const SObject* node) { return node->displayObject(); }

void NodeEventHooks::bindScriptObject(SObject* node, const void* object)
{
    // The cast from void checks nothing, so the pointer must have started out as a
    // qorex::OxmObject. Null leaves the node without a script object, just as detachScriptObject
    // does.
    node->setDisplayObject(static_cast<qorex::OxmObject*>(const_cast<void*>(object)));
}

void NodeEventHooks::constructScriptObject(SObject* node)
{
    if (m_answers)
        m_answers->construct(node);
}

void NodeEventHooks::detachScriptObject(SObject* node) { node->setDisplayObject(nullptr); }

bool NodeEventHooks::underConstruction(const SObject* node) { return m_answers && m_answers->underConstruction(node); }

// Without answers a node counts as releasable, whereas underConstruction and isShape then say
// false.
bool NodeEventHooks::releasable(const SObject* node) { return !m_answers || m_answers->releasable(node); }

bool NodeEventHooks::isShape(const SObject* node) { return m_answers && m_answers->isShape(node); }

void NodeEventHooks::counters(const SObject* node, int32_t& a, int32_t& b)
{
    // Zeroed first so that both outputs have a value even without answers.
    a = 0;
    b = 0;
    if (m_answers)
        m_answers->counters(node, a, b);
}

void NodeEventHooks::showButtonState(SObject* button, int32_t state)
{
    if (m_answers)
        m_answers->showButtonState(button, state);
}

void NodeEventHooks::buttonStateNodes(const SObject* button, SObject* out[4])
{
    // Cleared first, so an answer that fills in only some of the four leaves null in the rest.
    for (int i = 0; i < 4; ++i)
        out[i] = nullptr;
    if (m_answers)
        m_answers->buttonStateNodes(button, out);
}

bool NodeEventHooks::isButtonModeSprite(const SObject* node) { return m_answers && m_answers->isButtonModeSprite(node); }

// ---- Pointer interactivity ----

bool NodeEventHooks::mouseEnabled(const SObject* node) { return !m_answers || m_answers->mouseEnabled(node); }

bool NodeEventHooks::mouseChildren(const SObject* node) { return !m_answers || m_answers->mouseChildren(node); }

const ClipMemberPeer* clipMemberPeerOf(const SObject* node)
{
    // Casts sideways from the script object to a ClipMemberPeer base of its class. The result is
    // null for a null node, for a node without a script object and for an object whose class lacks
    // that base.
    return node ? dynamic_cast<const ClipMemberPeer*>(node->displayObject()) : nullptr;
}

bool NodeEventHooks::doubleClickEnabled(const SObject* node) { return m_answers && m_answers->doubleClickEnabled(node); }

SObject* NodeEventHooks::hitAreaNode(const SObject* node) { return m_answers ? m_answers->hitAreaNode(node) : nullptr; }

bool NodeEventHooks::isSimpleButton(const SObject* node) { return m_answers && m_answers->isSimpleButton(node); }

// ---- Construction lists ----

void NodeEventHooks::queueForConstruction(SObject* node)
{
    // A node queued again keeps its first place, so it is listed once.
    if (m_lists.waiting->indexOf(node) < 0)
        m_lists.waiting->add(node);
}

void NodeEventHooks::takeWaiting(KKgc::GCList<SObject>& into)
{
    KKgc::GCList<SObject>& waiting = *m_lists.waiting;
    for (uint32_t i = 0; i < waiting.length(); ++i) {
        // Nodes left in 'into' from an earlier call keep their place and are not added twice: with
        // A and B there and B and C waiting, the result is A, B, C.
        if (into.indexOf(waiting.get(i)) < 0)
            into.add(waiting.get(i));
    }
    waiting.clear();
}

bool NodeEventHooks::constructionPending() { return m_lists.waiting->length() > 0; }

void NodeEventHooks::forgetSubtree(SObject* node)
{
    KKgc::GCList<SObject>& waiting = *m_lists.waiting;
    // Runs from the last index down, so removeAt shifts only nodes already tested. The comparison
    // comes before the decrement, so the body never sees a wrapped index, even when the list is
    // empty.
    for (uint32_t i = waiting.length(); i-- > 0;) {
        if (waiting.get(i)->isDescendantOf(node))
            waiting.removeAt(i);
    }
}

// ---- Events ----

void NodeEventHooks::dispatch(SObject* target, NodeEvent event, bool bubbles)
{
    EventDispatcherObject* object = EventDispatcherObject::ofNode(target);
    PlayerOxmCore* core = object ? object->playerCore() : nullptr;
    if (core)
        dispatchSimpleEvent(object, core->constantString(typeIndexOf(event)), bubbles, false);
}

void NodeEventHooks::queueRenderState(SObject* node, const char* status, const std::string* codecInfo)
{
    EventDispatcherObject* object = EventDispatcherObject::ofNode(node);
    if (!object)
        return;
    // Target and state go into separate containers, the target where the collector can see it, and
    // equal positions pair them, so one must never be added or removed without the other. The
    // texts are copied, so the caller's buffers need not outlive the call. hasCodecInfo keeps a
    // missing codec text apart from an empty one.
    m_lists.renderTargets->add(object);
    m_renderStates.push_back({ status, codecInfo != nullptr, codecInfo ? *codecInfo : std::string() });
}

void NodeEventHooks::sendQueuedRenderStates()
{
    // Taken from the front one at a time: a listener may draw a video into
    // a bitmap, which queues more behind.
    KKgc::GCList<EventDispatcherObject>& targets = *m_lists.renderTargets;
    // The abort check is repeated before each event, so an abort during one listener stops the
    // rest. Events queued by a listener are sent by this same loop.
    while (targets.length() > 0 && !isContentAborted(m_player)) {
        EventDispatcherObject* object = targets.get(0);
        // Target and state leave their queues before the dispatch, so the positions still match if
        // a listener queues more. The state is moved into a local because a push can reallocate
        // the vector while the event is still using its strings.
        const RenderState state = std::move(m_renderStates.front());
        targets.removeAt(0);
        m_renderStates.erase(m_renderStates.begin());
        dispatchRenderStateEvent(object, state.status.c_str(), state.hasCodecInfo ? &state.codecInfo : nullptr);
    }
    // After an abort the remaining events are discarded, from both containers at once to keep them
    // parallel.
    if (isContentAborted(m_player)) {
        targets.clear();
        m_renderStates.clear();
    }
}

void NodeEventHooks::attachSubtreeListeners(SObject* node) { EventDispatcherObject::attachSubtreeListeners(node); }

void NodeEventHooks::subtreeLeaving(SObject* node) { PointerInput::subtreeLeaving(node->player(), node); }

int8_t NodeEventHooks::clipMember(const SObject* node, std::string_view name)
{
    const ClipMemberPeer* peer = clipMemberPeerOf(node);
    // kUnset therefore also stands for a node that has no peer to ask.
    return peer ? peer->clipMember(name) : ClipMemberPeer::kUnset;
}

// ---- Stage and focus ----

void NodeEventHooks::stageResized(DisplayList& list)
{
    EventDispatcherObject* stage = EventDispatcherObject::ofNode(list.root());
    PlayerOxmCore* core = stage ? stage->playerCore() : nullptr;
    if (core && stage->isStage())
        dispatchResize(core, stage);
    // Goes out after the script event, and also when the root has no stage object to receive one.
    broadcastLegacyResize(m_player, list);
}

void NodeEventHooks::stageChanged(SObject* node)
{
    if (EventDispatcherObject* object = EventDispatcherObject::ofNode(node))
        object->stageGeometryChanged();
}

void NodeEventHooks::focusNotice(FocusNotice notice, DisplayList* list, SObject* target, SObject* other, int32_t)
{
    // Only FocusIn and FocusOut become script events. Any other notice takes the legacy path, even
    // when its target has no dispatcher object.
    if (notice != FocusNotice::FocusIn && notice != FocusNotice::FocusOut) {
        deliverLegacyFocusNotice(m_player, notice, list, target, other);
        return;
    }
    EventDispatcherObject* object = EventDispatcherObject::ofNode(target);
    PlayerOxmCore* core = object ? object->playerCore() : nullptr;
    if (!core)
        return;
    const bool shift = focusStateOf(m_player).currentKey.shift();
    // The name is interned because listener lists are found by the identity of the type string,
    // not its text. 'other' may be null, and then a null object goes with the event.
    dispatchFocusEvent(object, core->strings().internConstantString(notice == FocusNotice::FocusIn ? "focusIn" : "focusOut"), true, false,
                       other ? other->displayObject() : nullptr, shift, 0);
}

bool NodeEventHooks::focusChangeRequest(SObject* current, SObject* next, int32_t reason, int32_t keyCode)
{
    EventDispatcherObject* object = EventDispatcherObject::ofNode(current);
    PlayerOxmCore* core = object ? object->playerCore() : nullptr;
    if (!core)
        return false;
    // The event goes to the current node, with the next one's object passed along. Any reason but
    // kFocusByKey counts as a mouse change and sends key code 0. The caller gets the result of
    // dispatchFocusEvent, or false from above when there was no object or core to send through.
    const bool byKey = reason == DisplayList::kFocusByKey;
    return dispatchFocusEvent(object, core->strings().internConstantString(byKey ? "keyFocusChange" : "mouseFocusChange"), true, true,
                              next ? next->displayObject() : nullptr, focusStateOf(m_player).currentKey.shift(),
                              byKey ? uint32_t(keyCode) : 0);
}

void NodeEventHooks::focusClick(SObject* node)
{
    EventDispatcherObject* object = EventDispatcherObject::ofNode(node);
    PlayerOxmCore* core = object ? object->playerCore() : nullptr;
    if (!core)
        return;
    // The click carries the last recorded mouse position, scaled to twips, and not a position
    // taken from the node, so the point may lie outside it.
    const PlayerInputState& in = inputOf(m_player);
    dispatchMouseEvent(object, core->strings().internConstantString("click"), true, false, double(in.lastMouseX) * kTwipsPerPixel,
                       double(in.lastMouseY) * kTwipsPerPixel, nullptr, 0, 1, PointerButtons());
}

} // namespace coreplayer
