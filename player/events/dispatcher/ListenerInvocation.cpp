// Calling the listeners of one dispatcher for one event.

#include "player/events/dispatcher/EventDispatcherObject.h"

#include "player/events/types/EventTypeIndex.h"

#include "player/events/event/EventObject.h"
#include "player/events/listeners/EventListenerEntry.h"
#include "player/events/listeners/EventListenerTables.h"
#include "player/events/listeners/EventTypeListeners.h"
#include "player/events/listeners/ListenerPriorityTable.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/telemetry/Telemetry.h"

#include <cstdint>

namespace coreplayer {

using namespace qorex;

namespace {

// The level of the highest priority below 'below' (all when 'below' is
// above every int), or null. Levels are never removed but may be added
// while listeners run, so the walk goes by priority value.
ListenerPriorityLevel* nextLevelBelow(ListenerPriorityTable* table, int64_t below)
{
    for (uint32_t i = table->levelCount(); i > 0; --i) {
        ListenerPriorityLevel* level = table->levelAt(i - 1);
        if (level->priority() < below)
            return level;
    }
    return nullptr;
}

} // namespace

void EventDispatcherObject::reportUncaught(Exception* e)
{
    ScriptMovie* movie = m_origin ? m_origin->movie() : nullptr;
    PlayerToplevel* top = movie && movie->toplevel() ? movie->toplevel() : playerToplevel();
    playerCore()->handleUncaughtException(e, top, movie ? movie : top->movie());
}

void EventDispatcherObject::invokeListeners(EventObject* event, PlayerOxmCore* core, bool currentTargetIsStage)
{
    String* type = event->typeString();
    if (!type || !m_listeners)
        return;
    TelemetrySpan span(core->telemetry(), ".as.event");
    // The stage hears events of other targets only from listeners that may reach the target.
    ListenerCall call;
    call.filtered = currentTargetIsStage && event->target() != event->currentTarget();
    if (call.filtered)
        if (auto* target = asDispatcher(event->target()))
            call.targetContext = target->origin();
    invokeLevels(event, type, event->phase() == EventObject::kCapturingPhase, call, core);
}

void EventDispatcherObject::invokeUncaughtErrorListeners(EventObject* event, PlayerOxmCore* core)
{
    if (!m_listeners)
        return;
    TelemetrySpan span(core->telemetry(), ".as.eventdispatcheruncaughterror");
    ListenerCall call;
    call.swallowErrors = true;
    invokeLevels(event, core->constantString(eventtype::kUncaughtError), false, call, core);
}

void EventDispatcherObject::invokeLevels(EventObject* event, String* type, bool capture, const ListenerCall& call,
                                         PlayerOxmCore* core)
{
    EventListenerTables* tables = m_listeners;
    ListenerPriorityTable* table = tables->table(capture);
    if (!table || table->levelCount() == 0)
        return;
    uint32_t stamp = sweepStamp();
    int64_t below = INT64_MAX;
    while (ListenerPriorityLevel* level = nextLevelBelow(table, below)) {
        below = level->priority();
        EventTypeListeners* list = level->find(type);
        if (!list)
            continue;
        list->prune(stamp);
        // Listeners added or removed meanwhile do not change who is called at this level.
        EventTypeListeners* snapshot = list->length() > 1 ? list->copy() : list;
        uint32_t count = snapshot->length();
        for (uint32_t i = 0; i < count && i < snapshot->length(); ++i) {
            EventListenerEntry* entry = snapshot->at(i);
            if (call.filtered && !mayAccess(entry->codeContext(), call.targetContext))
                continue;
            FunctionObject* function = entry->resolve();
            if (!function)
                continue;
            Atom argv[2] = {kNullObjectAtom, event->atom()};
            ExceptionFrame frame(core);
            try {
                function->call(1, argv);
            } catch (const ScriptException&) {
                frame.beginCatch();
                if (!call.swallowErrors)
                    reportUncaught(core->errors().pendingException());
            }
            if (event->stoppedImmediately() || m_listeners != tables)
                return;
        }
    }
}

} // namespace coreplayer
