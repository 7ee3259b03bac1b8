#pragma once
// The native half of zolvo.display::NativeWindow: the window of a display
// list and its Stage.
//
// The script constructor binds the object (_init with attach set). While
// the VM core holds no window anchor the object takes the player's main
// display list: its Stage is told of the window, and the platform window
// comes from the player's platform-object factory (the main player's asks
// the shell's window factory in the VM core; a worker's makes an inert
// WorkerWindow). The shell makes the main stage's window so, before the
// root content runs, and anchors it. A NativeWindow that script code makes
// afterwards is a secondary window when the shell's factory makes them:
// the platform window comes with a display list of its own, whose Stage the
// object makes and keeps. Without such a factory it stays inert (no stage,
// no platform window, closed). A secondary window needs its options
// (TypeError 2007), a render mode that agrees with the player's on "gpu"
// (IllegalOperationError 1508 naming "renderMode") and the application's
// window permission; a factory that cannot make one gives
// IllegalOperationError 3731.
//
// The bounds (and x, y, width, height) are the platform window's, in whole
// pixels; a window without bounds reads null and 0 and keeps nothing set.
// A value that is not finite is refused (ArgumentError 2004), a null
// rectangle too (TypeError 2007).

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/window/PlatformWindow.h"

#include <functional>
#include <memory>

namespace qorex {
class NativeWindowInitOptionsObject;
}

namespace coreplayer {

class StageObject;

class NativeWindowObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    bool isNativeWindow() const override { return true; }

    // ---- Natives ----
    // TypeError 2007 ("initOptions") for null options, before anything is bound.
    void _init(qorex::NativeWindowInitOptionsObject* initOptions, bool attach);
    StageObject* get_stage();
    // True without a platform window.
    bool get_closed();
    bool get_active();
    // Null passes the empty string.
    void set_title(qorex::String* title);
    void activate();
    // Asks the platform window to close (nothing without one).
    void close();
    qorex::OxmObject* get_bounds();
    void set_bounds(qorex::OxmObject* rectangle);
    double get_x();
    double get_y();
    double get_width();
    double get_height();
    void set_x(double value);
    void set_y(double value);
    void set_width(double value);
    void set_height(double value);

    // ---- The shell's operations ----
    // "closing" (cancelable unless told otherwise): whether a listener prevented it.
    bool dispatchClosing(bool cancelable = true);
    void dispatchClose();
    PlatformWindow* platformWindow() const { return m_platformWindow.get(); }

protected:
    void listenerAdded(qorex::String* type) override { moveListenersChanged(type); }
    void listenerRemoved(qorex::String* type) override { moveListenersChanged(type); }

private:
    void moveListenersChanged(qorex::String* type);
    // 0 left, 1 top, 2 width, 3 height; 0 without bounds.
    double edge(int which);
    // The bounds 'change' makes of the current ones, after 'values' are
    // checked; nothing for a window without bounds or a closed one.
    void changeBounds(const std::function<WindowBounds(WindowBounds)>& change, const double* values, int count);

    KKgc::RCPtr<qorex::OxmObject> m_stage;
    std::unique_ptr<PlatformWindow> m_platformWindow;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::NativeWindowObject;
} // namespace qorex
