#pragma once
// Where the uncaught-error report dispatches its "uncaughtError" event
// (bubbling, cancelable, carrying the thrown value). The event classes
// install the real dispatcher; a core without one reports straight away.

#include "vm/core/atoms/Atom.h"

namespace coreplayer {

class PlayerToplevel;

class UncaughtErrorDispatcher {
public:
    virtual ~UncaughtErrorDispatcher() = default;
    // True when a listener cancelled the event.
    virtual bool dispatchUncaughtError(PlayerToplevel* toplevel, qorex::Atom thrown) = 0;
};

} // namespace coreplayer
