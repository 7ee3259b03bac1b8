// How one event travels: the readiness test, the path of a display object,
// the question whether anyone listens along it, and the capture, target and
// bubble phases with their stops and the recursion limit.

#include "player/events/dispatcher/EventDispatcherObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/DispatchPath.h"
#include "player/events/event/EventObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;

bool EventDispatcherObject::canDispatch(PlayerOxmCore* core)
{
    if (!core || core->gc()->isDestroying())
        return false;
    CorePlayer* player = core->corePlayer();
    // A core without player (a headless one) runs listeners whenever asked.
    if (!player)
        return true;
    return !isPlayerClosing(*player) && !isContentAborted(*player) && !isPlayerResetting(*player) && oxmCoreOf(*player) == core;
}

EventDispatcherObject* EventDispatcherObject::stageObject()
{
    SObject* node = displayNode();
    if (!node)
        return nullptr;
    while (node->parent())
        node = node->parent();
    EventDispatcherObject* top = ofNode(node);
    return top && top->isStage() ? top : nullptr;
}

bool EventDispatcherObject::isOnDisplayList()
{
    EventDispatcherObject* target = targetDispatcher();
    return target && target->isDisplayObject() && target->stageObject();
}

// Visits the nodes of the path of 'self' (the target's display object),
// target first, with their display objects, until 'visit' answers false.
template<class Visit>
static void walkDispatchPath(EventDispatcherObject* self, Visit visit)
{
    SObject* own = self ? self->displayNode() : nullptr;
    if (!own)
        return;
    const PlayerCodeContext* context = self->origin();
    SObject* stop = nullptr;
    if (EventDispatcherObject* stage = self->stageObject())
        if (DisplayList* list = stage->displayList())
            stop = list->root();
    if (!stop) {
        stop = own;
        while (SObject* parent = stop->parent()) {
            EventDispatcherObject* object = EventDispatcherObject::ofNode(parent);
            if (!object || !EventDispatcherObject::mutuallyAccessible(object->origin(), context))
                break;
            stop = parent;
        }
    }
    for (SObject* node = own; node; node = node->parent()) {
        EventDispatcherObject* object = EventDispatcherObject::ofNode(node);
        if (!object || !EventDispatcherObject::mutuallyAccessible(object->origin(), context))
            return;
        if (!visit(node, object) || node == stop || object->isDispatchRoot())
            return;
    }
}

void EventDispatcherObject::buildDispatchPath(DispatchPath& path)
{
    walkDispatchPath(targetDispatcher(), [&](SObject* node, EventDispatcherObject*) {
        path.append(node);
        return true;
    });
}

bool EventDispatcherObject::willTriggerOnPath(String* type, bool securityFiltered, DispatchPath& path)
{
    EventDispatcherObject* target = targetDispatcher();
    if (!target || !target->isDisplayObject())
        return hasListenersFor(type, securityFiltered);
    // The path is stored (weakly, which allocates) only when someone
    // listens along it; the nodes of the walk wait on the stack till then.
    constexpr uint32_t kHeld = 64;
    SObject* held[kHeld];
    uint32_t count = 0;
    bool heard = false;
    walkDispatchPath(target, [&](SObject* node, EventDispatcherObject* object) {
        if (count < kHeld)
            held[count] = node;
        ++count;
        heard = heard || object->hasListenersFor(type, securityFiltered);
        return heard ? count <= kHeld : true;
    });
    if (!heard)
        return false;
    if (count > kHeld) {
        buildDispatchPath(path);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
        path.append(held[i]);
    return true;
}

bool EventDispatcherObject::willTriggerType(String* type, bool securityFiltered)
{
    DispatchPath path(gc());
    return willTriggerOnPath(type, securityFiltered, path);
}

// Makes the display object of path element 'index' the current target and
// calls its listeners (nothing for a collected node or one without object).
void EventDispatcherObject::invokeAlong(EventObject* event, DispatchPath& path, uint32_t index, PlayerOxmCore* core)
{
    EventDispatcherObject* object = ofNode(path.at(index));
    if (!object)
        return;
    event->setCurrentTarget(object);
    object->invokeListeners(event, core, object->isStage());
}

void EventDispatcherObject::dispatchThroughPath(EventObject* event, DispatchPath& path)
{
    PlayerOxmCore* core = playerCore();
    OxmObject* targetObject = dispatchTarget();
    EventDispatcherObject* target = targetDispatcher();
    event->setTarget(targetObject);
    if (!target || !target->isDisplayObject()) {
        event->setPhase(EventObject::kAtTarget);
        event->setCurrentTarget(targetObject);
        invokeListeners(event, core, false);
        return;
    }
    if (path.empty())
        return;
    if (m_dispatchDepth >= recursionLimit()) {
        if (m_depthOverflowRaised)
            return;
        m_depthOverflowRaised = 1;
        toplevel()->throwError(kDispatchRecursionOverflow);
    }
    // Every exit from here on, the stops and errors included, counts down.
    struct DepthScope {
        explicit DepthScope(EventDispatcherObject* self) : self(self) { ++self->m_dispatchDepth; }
        ~DepthScope()
        {
            --self->m_dispatchDepth;
            self->m_depthOverflowRaised = 0;
        }
        EventDispatcherObject* self;
    } depth(this);

    uint32_t last = path.length() - 1;
    event->setPhase(EventObject::kCapturingPhase);
    if (last == 0 && target->stageObject()) {
        // The stage as its own target hears its capture listeners first.
        if (EventDispatcherObject* stage = ofNode(path.at(0)); stage && stage->isStage()) {
            event->setCurrentTarget(stage);
            stage->invokeListeners(event, core, true);
            if (event->stopped())
                return;
        }
    }
    for (uint32_t i = last; i >= 1; --i) {
        invokeAlong(event, path, i, core);
        if (event->stopped())
            return;
    }
    event->setPhase(EventObject::kAtTarget);
    event->setCurrentTarget(targetObject);
    invokeListeners(event, core, target->isStage());
    if (event->stopped() || !event->bubbles())
        return;
    event->setPhase(EventObject::kBubblingPhase);
    for (uint32_t i = 1; i <= last; ++i) {
        invokeAlong(event, path, i, core);
        if (event->stopped())
            return;
    }
}

bool EventDispatcherObject::dispatchWithPath(EventObject* event, DispatchPath& path)
{
    if (!event)
        return false;
    dispatchThroughPath(event, path);
    bool prevented = event->isDefaultPrevented();
    event->releaseEarly();
    return prevented;
}

} // namespace coreplayer
