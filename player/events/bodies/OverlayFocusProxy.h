#pragma once
// What the display objects that stand in the display list for a native
// overlay (a platform text editor, a web view) do with focus and keys, so
// that the overlay behaves as if it were a display object:
// - the tab key never moves the focus away from the stand-in;
// - BACK, MENU and SEARCH reach the stage's listeners first, and no other
//   listener of the stand-in sees them; a stage listener that prevents the
//   key's default prevents it on the event the stand-in received.
// The listeners are the stand-in's own script methods as closures, added
// with useCapture false and strong references.

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/Script.h"

#include <cstdint>

namespace qorex {
class OxmObject;
}

namespace coreplayer::eventbodies {

// The Keyboard codes the stage is handed.
bool isStageKey(uint32_t keyCode);

// The stand-in's set-up: focusRect false, tabIndex -1, tabEnabled true, and
// its methods named 'onKeyFocusChange' (for "keyFocusChange"), 'onKeyDown'
// and 'onKeyUp' (for "keyDown" and "keyUp", at the highest priority) as
// listeners on itself.
void setUpFocusProxy(qorex::script::Env env, qorex::OxmObject* self, uint32_t onKeyFocusChange, uint32_t onKeyDown,
                     uint32_t onKeyUp);

// A listener registration on 'target' (useCapture false, strong).
void listenOn(qorex::script::Env env, qorex::Atom target, const char* type, qorex::Atom listener, int32_t priority = 0);
// The object's own method 'name' (a pool multiname) as a closure.
qorex::Atom methodClosure(qorex::script::Env env, qorex::OxmObject* self, uint32_t name);

// The handlers. A null event raises TypeError 1009.
// keyFocusChange: prevents the default.
void keepKeyFocus(qorex::script::Env env, qorex::OxmObject* event);
// keyDown of a stage key: dispatched on the stage first when the stand-in
// is on one, then stopped; prevented when the stage's dispatch was, or
// always off the stage. Other keys pass untouched.
void handStageKeyDown(qorex::script::Env env, qorex::OxmObject* self, qorex::OxmObject* event);
// keyUp of a stage key: dispatched on the stage when there is one, then stopped.
void handStageKeyUp(qorex::script::Env env, qorex::OxmObject* self, qorex::OxmObject* event);

} // namespace coreplayer::eventbodies
