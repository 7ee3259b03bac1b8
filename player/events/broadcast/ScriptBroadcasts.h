#pragma once
// The player's broadcasts into script code: frame events to a display
// list's registered dispatchers, "render" to those a stage invalidation
// reaches, stage and full-screen events, activation and throttling to the
// VM core's lists.
//
// Each runs under its sampler pseudo-frame (when the core has a sampler)
// and telemetry span, as a script entry of the core's watchdog (the
// outermost entry arms the time-out), over a counted copy of its listeners
// taken first: dispatchers added or removed by listeners do not change the
// pass. The frame broadcasts make the display list's root object the core's
// current target for the pass. Listener errors are reported, never raised.
// Main thread, inside an entry of the core's player.

#include <cstdint>

namespace qorex {
class String;
}

namespace coreplayer {

class CorePlayer;
class DisplayList;
class EventDispatcherObject;
class EventObject;
class PlayerOxmCore;

// ---- Frame events of one display list ----
void broadcastEnterFrame(PlayerOxmCore* core, DisplayList& list);
void broadcastFrameConstructed(PlayerOxmCore* core, DisplayList& list);
void broadcastExitFrame(PlayerOxmCore* core, DisplayList& list);
// "frameLabel" to each dispatcher of the display list's frame-label list
// that 'names' says stands for 'frame' (the root clip's current frame,
// counted from 1).
void broadcastFrameLabel(PlayerOxmCore* core, DisplayList& list, int32_t frame,
                         bool (*names)(EventDispatcherObject* label, int32_t frame));
// "render" to each dispatcher on the display list whose registration a
// context that invalidated the stage shares access with (both ways); the
// invalidations are used up. Nothing while a render broadcast runs.
void broadcastRender(PlayerOxmCore* core, DisplayList& list);
// After a paint: the events its draw walk queued with the player's script
// hooks (a timeline video's "renderState"), in order.
void sendQueuedPaintEvents(CorePlayer& player);

// ---- Stage events ----
// 'event' dispatched at 'target' (along its path).
void dispatchStageEvent(PlayerOxmCore* core, EventDispatcherObject* target, EventObject* event);
// "resize" to the stage; for root movies of version 12 and later the
// render broadcast of its display list follows.
void dispatchResize(PlayerOxmCore* core, EventDispatcherObject* stage);
void dispatchFullScreen(PlayerOxmCore* core, EventDispatcherObject* stage, bool fullScreen, bool interactive);

// ---- Player-wide lists of the core ----
// "activate" (true) or "deactivate" to every listed dispatcher.
void broadcastActivate(PlayerOxmCore* core, bool activate);
void dispatchActivate(PlayerOxmCore* core, EventDispatcherObject* object, bool activate);
// A ThrottleEvent to every listed dispatcher. "resume" goes out only while
// the core counts as throttled (as it does when made); any other state
// makes it throttled, "resume" clears it.
void broadcastThrottle(PlayerOxmCore* core, qorex::String* state, double targetFrameRate);

} // namespace coreplayer
