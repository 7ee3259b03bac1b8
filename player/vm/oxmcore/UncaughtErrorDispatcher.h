#pragma once
// Where the uncaught-error report dispatches its "uncaughtError" event
// (bubbling, cancelable, carrying the thrown value). The event classes
// install the real dispatcher; a core without one reports straight away.

#include "vm/core/atoms/Atom.h"

namespace coreplayer {

class PlayerToplevel;
class ScriptMovie;

class UncaughtErrorDispatcher {
public:
    virtual ~UncaughtErrorDispatcher() = default;
    // For a value thrown by code of 'movie' in 'toplevel': true when a
    // listener cancelled the event.
    virtual bool dispatchUncaughtError(PlayerToplevel* toplevel, ScriptMovie* movie, qorex::Atom thrown) = 0;
};

} // namespace coreplayer
