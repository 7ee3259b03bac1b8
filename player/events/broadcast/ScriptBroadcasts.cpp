#include "player/events/broadcast/ScriptBroadcasts.h"

#include "base/ScopedCount.h"
#include "gc/containers/RCList.h"
#include "player/core/broadcast/PlayerBroadcasts.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/RootMovie.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

namespace coreplayer {

using namespace qorex;

namespace {

using Listeners = KKgc::RCList<EventDispatcherObject>;

// Root movies of version 12 and later render after a resize.
bool resizeRenders(int32_t rootVersion) { return rootVersion >= 12; }

// What every broadcast runs under: a script entry of the watchdog, the
// pseudo-frame (labels are interned only while a sampler exists) and the
// telemetry span (none for a null label).
class BroadcastScope {
public:
    BroadcastScope(PlayerOxmCore* core, const char* pseudoFrame, const char* span)
        : m_entry(core->watchdog())
        , m_frame(core, core->sampler() ? core->strings().internConstantString(pseudoFrame) : nullptr)
        , m_span(span ? core->telemetry() : nullptr, span)
    {
    }

private:
    ScriptEntryScope m_entry;
    CallStackEntry m_frame;
    TelemetrySpan m_span;
};

// The core's current target for a frame broadcast, put back after.
class CurrentTargetScope {
public:
    CurrentTargetScope(PlayerBroadcasts& broadcasts, void* target)
        : m_broadcasts(broadcasts), m_saved(broadcasts.currentTarget())
    {
        broadcasts.setCurrentTarget(target);
    }
    ~CurrentTargetScope() { m_broadcasts.setCurrentTarget(m_saved); }
    CurrentTargetScope(const CurrentTargetScope&) = delete;
    CurrentTargetScope& operator=(const CurrentTargetScope&) = delete;

private:
    PlayerBroadcasts& m_broadcasts;
    void* m_saved;
};

void broadcastFrameEvent(PlayerOxmCore* core, DisplayList& list, DisplayEventLists::Broadcast kind,
                         const char* pseudoFrame, const char* span, void (*dispatch)(EventDispatcherObject*))
{
    DisplayEventLists* lists = list.eventLists();
    if (!core || !lists || lists->broadcast(kind).count() == 0)
        return;
    BroadcastScope scope(core, pseudoFrame, span);
    CurrentTargetScope target(core->broadcasts(), EventDispatcherObject::ofNode(list.root()));
    Listeners listeners(core->gc(), 0);
    lists->broadcast(kind).snapshot(listeners);
    for (uint32_t i = 0; i < listeners.length(); ++i)
        dispatch(listeners.get(i));
}

int32_t rootVersionOf(PlayerOxmCore* core, EventDispatcherObject* stage)
{
    if (CorePlayer* player = core->corePlayer())
        return rootMovieRecordOf(*player).version;
    PlayerToplevel* top = stage->playerToplevel();
    return top && top->movie() ? top->movie()->version() : 0;
}

} // namespace

// ---- Frame events ----

void broadcastEnterFrame(PlayerOxmCore* core, DisplayList& list)
{
    broadcastFrameEvent(core, list, DisplayEventLists::Broadcast::EnterFrame, "[enterFrameEvent]", ".player.enterframe",
                        &dispatchEnterFrame);
}

void broadcastFrameConstructed(PlayerOxmCore* core, DisplayList& list)
{
    broadcastFrameEvent(core, list, DisplayEventLists::Broadcast::FrameConstructed, "[frameConstructedEvent]", nullptr,
                        &dispatchFrameConstructed);
}

void broadcastExitFrame(PlayerOxmCore* core, DisplayList& list)
{
    broadcastFrameEvent(core, list, DisplayEventLists::Broadcast::ExitFrame, "[exitFrameEvent]", ".player.exitframe",
                        &dispatchExitFrame);
}

void broadcastFrameLabel(PlayerOxmCore* core, DisplayList& list, int32_t frame,
                         bool (*names)(EventDispatcherObject* label, int32_t frame))
{
    DisplayEventLists* lists = list.eventLists();
    const auto kind = DisplayEventLists::Broadcast::FrameLabel;
    if (!core || !lists || lists->broadcast(kind).count() == 0)
        return;
    BroadcastScope scope(core, "[frameLabelEvent]", ".player.framelabel");
    CurrentTargetScope target(core->broadcasts(), EventDispatcherObject::ofNode(list.root()));
    Listeners listeners(core->gc(), 0);
    lists->broadcast(kind).snapshot(listeners);
    String* type = core->constantString(eventtype::kFrameLabel);
    for (uint32_t i = 0; i < listeners.length(); ++i) {
        if (names(listeners.get(i), frame))
            dispatchEventAtTarget(listeners.get(i), type);
    }
}

void sendQueuedPaintEvents(CorePlayer& player)
{
    if (NodeScriptHooks* hooks = displayTreeOf(player).scriptHooks)
        hooks->sendQueuedRenderStates();
}

void broadcastRender(PlayerOxmCore* core, DisplayList& list)
{
    DisplayEventLists* lists = list.eventLists();
    if (!core || !lists || core->broadcasts().renderDispatching)
        return;
    base::ScopedFlag dispatching(core->broadcasts().renderDispatching);
    BroadcastScope scope(core, "[renderEvent]", ".player.render");
    // Each dispatcher once, when some invalidation shares access with one
    // of its registrations.
    Listeners listeners(core->gc(), 0);
    for (uint32_t i = 0; i < lists->renderRegistrations(); ++i) {
        auto* dispatcher = static_cast<EventDispatcherObject*>(lists->renderDispatcher(i));
        if (!dispatcher || listeners.indexOf(dispatcher) >= 0)
            continue;
        auto* context = static_cast<const PlayerCodeContext*>(lists->renderContext(i));
        for (uint32_t j = 0; j < lists->invalidations(); ++j) {
            if (EventDispatcherObject::mutuallyAccessible(static_cast<const PlayerCodeContext*>(lists->invalidation(j)),
                                                          context)) {
                listeners.add(dispatcher);
                break;
            }
        }
    }
    for (uint32_t i = 0; i < listeners.length(); ++i)
        if (listeners.get(i)->isOnDisplayList())
            dispatchRender(listeners.get(i));
    lists->clearInvalidations();
}

// ---- Stage events ----

void dispatchStageEvent(PlayerOxmCore* core, EventDispatcherObject* target, EventObject* event)
{
    if (!core || !target || !event || !EventDispatcherObject::canDispatch(core))
        return;
    BroadcastScope scope(core, "[stageEvent]", ".player.stage");
    ExceptionFrame frame(core);
    try {
        target->dispatchEventFunction(event);
    } catch (const ScriptException&) {
        frame.beginCatch();
        target->reportUncaught(core->errors().pendingException());
    }
}

void dispatchResize(PlayerOxmCore* core, EventDispatcherObject* stage)
{
    if (!core || !stage)
        return;
    {
        BroadcastScope scope(core, "[stageEvent]", ".player.stage");
        dispatchSimpleEvent(stage, core->constantString(eventtype::kResize), false, false);
    }
    if (resizeRenders(rootVersionOf(core, stage)))
        if (DisplayList* list = stage->displayList())
            broadcastRender(core, *list);
}

void dispatchFullScreen(PlayerOxmCore* core, EventDispatcherObject* stage, bool fullScreen, bool interactive)
{
    if (!core || !stage)
        return;
    BroadcastScope scope(core, "[fullScreenEvent]", ".player.fullscreen");
    dispatchFullScreenEvent(stage, core->constantString(eventtype::kFullScreen), false, false, fullScreen, interactive);
}

// ---- Player-wide lists ----

void broadcastActivate(PlayerOxmCore* core, bool activate)
{
    if (!core)
        return;
    PlayerBroadcasts& broadcasts = core->broadcasts();
    BroadcastList& list = activate ? broadcasts.activate : broadcasts.deactivate;
    if (list.count() == 0)
        return;
    BroadcastScope scope(core, "[activateEvent]", nullptr);
    String* type = core->constantString(activate ? eventtype::kActivate : eventtype::kDeactivate);
    Listeners listeners(core->gc(), 0);
    list.snapshot(listeners);
    for (uint32_t i = 0; i < listeners.length(); ++i)
        dispatchEventAtTarget(listeners.get(i), type);
}

void dispatchActivate(PlayerOxmCore* core, EventDispatcherObject* object, bool activate)
{
    if (!core || !object)
        return;
    BroadcastScope scope(core, "[activateEvent]", nullptr);
    dispatchEventAtTarget(object, core->constantString(activate ? eventtype::kActivate : eventtype::kDeactivate));
}

void broadcastThrottle(PlayerOxmCore* core, String* state, double targetFrameRate)
{
    if (!core || !state)
        return;
    PlayerBroadcasts& broadcasts = core->broadcasts();
    bool resume = String::equalsLatin1(state, "resume", 6);
    if (resume && !broadcasts.throttled)
        return;
    broadcasts.throttled = !resume;
    if (broadcasts.throttle.count() == 0)
        return;
    // The label is spelled as profiling tools know it.
    BroadcastScope scope(core, "[thottleEvent]", nullptr);
    Listeners listeners(core->gc(), 0);
    broadcasts.throttle.snapshot(listeners);
    for (uint32_t i = 0; i < listeners.length(); ++i)
        dispatchThrottleEvent(listeners.get(i), state, targetFrameRate);
}

} // namespace coreplayer
