#pragma once
// How an unhandled error reaches script: an UncaughtErrorEvent for a thrown
// error no script caught (asked by the player VM core through its
// UncaughtErrorDispatcher seam) or for an error event nobody heard (asked
// by the unhandled reports), delivered to the "uncaughtError" listeners of
// the failing movie's UncaughtErrorEvents dispatcher. The answer decides
// whether the default report is still written.
//
// Until loader information and loader objects exist, each movie has one
// UncaughtErrorEvents (kept by its ScriptMovie, made on first use): the
// event reaches it at the target phase only, with it as target and
// current target; there is no chain of loaders around it.

#include "player/host/oxmcore/UncaughtErrorDispatcher.h"

namespace coreplayer {

class EventDispatcherObject;
class EventObject;
class PlayerOxmCore;
class ScriptMovie;

// The movie's UncaughtErrorEvents dispatcher, made in its realm's toplevel
// on first use (null without a toplevel).
EventDispatcherObject* uncaughtErrorEventsOf(ScriptMovie& movie);

// The UncaughtErrorEvent (bubbling, cancelable, carrying 'error') to the
// movie's "uncaughtError" listeners; true when one prevented the default.
// Nothing is made while the core counts no "uncaughtError" listener.
bool dispatchUncaughtError(PlayerOxmCore* core, ScriptMovie* movie, qorex::Atom error);

// For an error event 'event' that 'dispatcher' raised and nobody heard:
// true when the default report is to be written, false when an
// "uncaughtError" listener prevented it.
bool reportUnhandled(EventDispatcherObject* dispatcher, EventObject* event);

// The core's seam, installed for the lifetime of the object.
class UncaughtErrorEventDispatcher final : public UncaughtErrorDispatcher {
public:
    explicit UncaughtErrorEventDispatcher(PlayerOxmCore& core);
    ~UncaughtErrorEventDispatcher() override;
    UncaughtErrorEventDispatcher(const UncaughtErrorEventDispatcher&) = delete;
    UncaughtErrorEventDispatcher& operator=(const UncaughtErrorEventDispatcher&) = delete;

    bool dispatchUncaughtError(PlayerToplevel* toplevel, qorex::Atom thrown) override;

private:
    PlayerOxmCore& m_core;
};

} // namespace coreplayer
