#pragma once
// How an unhandled error reaches script: an UncaughtErrorEvent for a thrown
// error no script caught (asked by the player VM core through its
// UncaughtErrorDispatcher seam) or for an error event nobody heard (asked
// by the unhandled reports), delivered to the "uncaughtError" listeners of
// the UncaughtErrorEvents dispatchers along the failing movie's chain of
// Loaders. The answer decides whether the default report is still written.
//
// The chain: a Loader's content has its contentLoaderInfo (the target) and
// its Loader; the Loader's node lies in another movie, itself a Loader's
// content or the outermost movie, whose own UncaughtErrorEvents (kept by
// its ScriptMovie) stand for its LoaderInfo's. Capture runs from the
// outermost pair in, each pair's LoaderInfo before its Loader; then the
// target; then bubbling back out. A Loader whose code may not reach the
// failing movie, or a LoaderInfo the movie it describes may not reach, is
// left out.

#include "player/vm/oxmcore/UncaughtErrorDispatcher.h"

namespace coreplayer {

class EventDispatcherObject;
class EventObject;
class PlayerOxmCore;
class ScriptMovie;

// The movie's UncaughtErrorEvents dispatcher: a Loader's content shares
// its contentLoaderInfo's; another movie keeps its own. Made in the realm's
// toplevel on first use (null without a toplevel).
EventDispatcherObject* uncaughtErrorEventsOf(ScriptMovie& movie);

// The UncaughtErrorEvent (bubbling, cancelable, carrying 'error') along the
// movie's chain; true when a listener prevented the default.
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

    bool dispatchUncaughtError(PlayerToplevel* toplevel, ScriptMovie* movie, qorex::Atom thrown) override;

private:
    PlayerOxmCore& m_core;
};

} // namespace coreplayer
