// A clip event reaching a timeline: the delivered-event rule, the clip's
// onClipEvent blocks and the handler call the seams queue.

#include "player/display/runner/ScriptThread.h"

#include "legacy/objects/ClipScriptObject.h"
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
    return &registry->queues[TimelineRegistry::kEventQueues[fromLoader ? 1 : 0]];
}

} // namespace

bool ScriptThread::deliverClipEvent(uint32_t bits, uint8_t keyCode, bool fromLoader, ActionList* destination)
{
    const uint32_t flag = bits & ~kMenuEventFlag;
    if (isTv3Content() && flag != clipevents::kLoad && flag != clipevents::kData)
        return false;
    if (flag == clipevents::kEnterFrame)
        m_handledEvents = 0;
    if (clipevents::alreadyDelivered(m_handledEvents, flag))
        return false;
    m_handledEvents = clipevents::add(m_handledEvents, flag);
    bool queued = false;
    if (const ClipActionList* actions = clipActionList()) {
        if (ActionList* queue = destination ? destination : queueFor(timelineRegistry(), flag, fromLoader)) {
            const ClipActionList::Queued q = actions->queueForEvent(*this, flag, keyCode, *queue, 0);
            queued = q.queued;
            if (q.malformed)
                abortContent();
        }
    }
    // Handler calls and button frames are for movies from version 6.
    if (!m_movie || !versions::queuesClipEvents(movieVersion()) || clipevents::indexForFlag(flag) < 0)
        return queued;
    if (const char* label = clipevents::buttonLabel(flag, (bits & kMenuEventFlag) != 0)) {
        const int32_t frame = findLabel(label, 0, false);
        if (frame >= 0) {
            LifeGuard guard(this);
            gotoFrame(frame);
            if (guard.dead())
                return queued;
        }
    }
    return seams().queueClipEvent(*this, bits) || queued;
}

bool ScriptThread::handleKeyPress(uint8_t keyCode) { return deliverClipEvent(clipevents::kKeyPress, keyCode, false, nullptr); }

uint32_t ScriptThread::clipEventBits() const
{
    const legacy::ClipScriptObject* object = clipObject();
    const ClipActionList* actions = clipActionList();
    return (object ? object->eventMask() : 0) | (actions ? actions->allEvents() : 0);
}

void SpriteThread::setClipActions(const ClipActionBlock* actions)
{
    m_clipActions = actions ? *actions : ClipActionBlock {};
    m_clipActionList.clear();
    if (m_clipActions.begin)
        m_clipActionList.parse(m_clipActions.begin, int32_t(m_clipActions.end - m_clipActions.begin), movieVersion());
}

} // namespace coreplayer
