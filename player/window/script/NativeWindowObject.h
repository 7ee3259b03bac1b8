#pragma once
// The native half of zolvo.display::NativeWindow: the window of a display
// list and its Stage.
//
// The script constructor binds the object (_init with attach set). While
// the VM core holds no window anchor the object takes the player's main
// display list: its Stage is told of the window, and the platform window
// comes from the player's platform-object factory (the main player's asks
// the shell's window factory in the VM core; a worker's makes an inert
// WorkerWindow). The shell makes the main stage's window
// so, before the root content runs, and anchors it; a NativeWindow that
// script code makes afterwards stays inert (no stage, no platform window,
// closed). Secondary windows with display lists of their own are refused
// (IllegalOperationError 3731): the phone shows one stage.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/window/PlatformWindow.h"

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

    KKgc::RCPtr<qorex::OxmObject> m_stage;
    std::unique_ptr<PlatformWindow> m_platformWindow;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::NativeWindowObject;
} // namespace qorex
