// A clip event reaching a timeline: the delivered-event rule, the clip's
// onClipEvent blocks, a button-like clip's frame and the handler call.

#include "player/display/runner/ScriptThread.h"

#include "legacy/objects/ClipEventNames.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/LifeGuard.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

namespace {

// The queue a clip's blocks for 'flag' go on when none is given.
ActionList* queueFor(TimelineRegistry* registry, uint32_t flag, bool fromLoader)
{
    if (!registry)
        return nullptr;
    if (flag == clipevents::kInitialize)
        return &registry->queues[TimelineRegistry::kInitQueue];
    // The loader's events take the second entry of kEventQueues, all others the first.
    return &registry->queues[TimelineRegistry::kEventQueues[fromLoader ? 1 : 0]];
}

} // namespace

// Queues the clip's own blocks first and then, from version 6, the handler call. The result tells
// whether anything was queued, not whether the event was accepted: a repeated event and one that
// nothing listens for both give false.
bool ScriptThread::deliverClipEvent(uint32_t bits, uint8_t keyCode, bool fromLoader, ActionList* destination)
{
    // Stripped so the event compares with the plain flags; 'bits' keeps the menu flag for the
    // choice of button label below.
    const uint32_t flag = bits & ~kMenuEventFlag;
    if (isTv3Content() && flag != clipevents::kLoad && flag != clipevents::kData)
        return false;
    // Starts a new round of deliveries. It has to precede the test below, which reads the same
    // record.
    if (flag == clipevents::kEnterFrame)
        m_handledEvents = 0;
    if (clipevents::alreadyDelivered(m_handledEvents, flag))
        return false;
    // Recorded before any frame change, so the same event arriving again during gotoFrame meets
    // the updated record.
    m_handledEvents = clipevents::add(m_handledEvents, flag);
    bool queued = false;
    if (const ClipActionList* actions = clipActionList()) {
        if (ActionList* queue = destination ? destination : queueFor(timelineRegistry(), flag, fromLoader)) {
            const ClipActionList::Queued q = actions->queueForEvent(*this, flag, keyCode, *queue, 0);
            queued = q.queued;
            // Malformed actions abort the content but do not return here; what was queued before
            // still counts.
            if (q.malformed)
                abortContent();
        }
    }
    // Handler calls and button frames are for movies from version 6.
    if (!m_movie || !versions::queuesClipEvents(movieVersion()) || clipevents::indexForFlag(flag) < 0)
        return queued;
    if (const char* label = clipevents::buttonLabel(flag, (bits & kMenuEventFlag) != 0)) {
        // A negative frame means the clip has no such label, and it stays where it is.
        const int32_t frame = findLabel(label, 0, false);
        if (frame >= 0) {
            // gotoFrame may end this timeline's life. After it no member may be touched until the
            // guard has been asked, which is why the early return uses only a local.
            LifeGuard guard(this);
            gotoFrame(frame);
            if (guard.dead())
                return queued;
        }
    }
    // The handler call, when the clip object handles the event (load always).
    const legacy::ClipScriptObject* object = clipObject();
    // Load passes even without a clip object; any other event needs the object and its bit in
    // handlerMask.
    const bool wanted = flag == clipevents::kLoad || (object && (handlerMask() & flag));
    if (!wanted)
        return queued;
    // Key events go to the focused clip only.
    if ((flag == clipevents::kKeyDown || flag == clipevents::kKeyUp) && m_player && displayList()
        && displayList()->tabFocus() != displayNode())
        return queued;
    // With no destination given, the handler call goes on the action queue although the blocks
    // went on an event queue. Initialize is the exception: both use the init queue.
    ActionList* list = destination;
    if (!list) {
        TimelineRegistry* registry = timelineRegistry();
        list = !registry ? nullptr
            : flag == clipevents::kInitialize ? &registry->queues[TimelineRegistry::kInitQueue]
                                              : &registry->queues[TimelineRegistry::kActionQueue];
    }
    if (!list)
        return queued;
    // The call stands left of the || so that it runs even when blocks were queued; swapped,
    // 'queued' being true would skip the handler.
    return list->queueAction(nullptr, 0, this, clipevents::indexForFlag(flag), nullptr, nullptr, ActionEntry::kNoLimit, 0) || queued;
}

uint32_t ScriptThread::handlerMask() const
{
    const legacy::ClipScriptObject* object = clipObject();
    if (!object)
        return 0;
    // After a store changed handlers, computed now; else as the frame step stored it.
    return object->heap().clipEventMasksDirty() ? clipEventMask() : object->eventMask();
}

uint32_t ScriptThread::clipEventMask() const
{
    legacy::ClipScriptObject* object = clipObject();
    if (!object || !securityContext() || !m_movie || !versions::queuesClipEvents(movieVersion()))
        return 0;
    const uint32_t mask = object->combinedEventMask();
    const SObject* node = displayNode();
    // A timeline without a node passes -1 as its character type.
    return legacy::clipEventMaskForCharacter(mask, node ? node->characterType() : -1);
}

bool ScriptThread::handleKeyPress(uint8_t keyCode) { return deliverClipEvent(clipevents::kKeyPress, keyCode, false, nullptr); }

// A bit is set when either a handler or a block wants the event, as deliverClipEvent serves both.
uint32_t ScriptThread::clipEventBits() const
{
    const ClipActionList* actions = clipActionList();
    return handlerMask() | (actions ? actions->allEvents() : 0);
}

void SpriteThread::setClipActions(const ClipActionBlock* actions)
{
    m_clipActions = actions ? *actions : ClipActionBlock {};
    // Cleared even when no actions are given, so blocks from an earlier call cannot answer later
    // events.
    m_clipActionList.clear();
    if (m_clipActions.begin)
        m_clipActionList.parse(m_clipActions.begin, int32_t(m_clipActions.end - m_clipActions.begin), movieVersion());
}

} // namespace coreplayer
