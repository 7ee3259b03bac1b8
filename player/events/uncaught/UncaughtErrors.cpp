#include "player/events/uncaught/UncaughtErrors.h"

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/PlayerCodeContext.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

OxmObject* constructIn(PlayerToplevel* top, uint32_t classId, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->playerClass(classId);
    Atom argv[8] = {cls->atom()};
    uint32_t n = 1;
    for (Atom a : args)
        argv[n++] = a;
    return atomPointer<OxmObject>(cls->construct(int32_t(n - 1), argv));
}

} // namespace

EventDispatcherObject* uncaughtErrorEventsOf(ScriptMovie& movie)
{
    if (auto* made = dynamic_cast<EventDispatcherObject*>(movie.uncaughtErrorEvents()))
        return made;
    PlayerToplevel* top = movie.toplevel();
    if (!top)
        return nullptr;
    auto* events = static_cast<EventDispatcherObject*>(constructIn(top, classes::UncaughtErrorEvents::id, {}));
    movie.setUncaughtErrorEvents(events);
    return events;
}

bool dispatchUncaughtError(PlayerOxmCore* core, ScriptMovie* movie, Atom error)
{
    if (!core || !movie || !core->hasUncaughtListeners())
        return false;
    EventDispatcherObject* events = uncaughtErrorEventsOf(*movie);
    if (!events)
        return false;
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        Atom type = core->constantString(eventtype::kUncaughtError)->toAtom();
        auto* event = static_cast<EventObject*>(
            constructIn(movie->toplevel(), classes::UncaughtErrorEvent::id, {type, kTrueAtom, kTrueAtom, error}));
        event->setTarget(events);
        event->setCurrentTarget(events);
        event->setPhase(EventObject::kAtTarget);
        events->invokeUncaughtErrorListeners(event, core);
        prevented = event->isDefaultPrevented();
        event->releaseEarly();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return prevented;
}

bool reportUnhandled(EventDispatcherObject* dispatcher, EventObject* event)
{
    PlayerOxmCore* core = dispatcher ? dispatcher->playerCore() : nullptr;
    if (!core || !event || !core->hasUncaughtListeners())
        return true;
    ScriptMovie* movie = dispatcher->origin() ? dispatcher->origin()->movie() : nullptr;
    if (!movie && dispatcher->playerToplevel())
        movie = dispatcher->playerToplevel()->movie();
    return !dispatchUncaughtError(core, movie, event->atom());
}

UncaughtErrorEventDispatcher::UncaughtErrorEventDispatcher(PlayerOxmCore& core) : m_core(core)
{
    m_core.setUncaughtErrorDispatcher(this);
}

UncaughtErrorEventDispatcher::~UncaughtErrorEventDispatcher() { m_core.setUncaughtErrorDispatcher(nullptr); }

bool UncaughtErrorEventDispatcher::dispatchUncaughtError(PlayerToplevel* toplevel, Atom thrown)
{
    return coreplayer::dispatchUncaughtError(&m_core, toplevel ? toplevel->movie() : nullptr, thrown);
}

} // namespace coreplayer
